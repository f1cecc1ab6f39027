#pragma once
// Writing kernelsweep's reports: standard output, a --json file or "-". A
// write the C library could not complete (a full disk, /dev/full, a closed
// pipe) must end the program with status 2 and the reason, never quietly.

#include <cstdio>
#include <string>

namespace kernelsweep {

// strerror(error), or "unknown error" for 0.
std::string systemReason(int error);

// Flushes out and returns whether everything written to it arrived; when not,
// reason gets the cause (EIO's when the C library kept none).
bool streamWritten(std::FILE* out, std::string& reason);

// A report file named on the command line, readied before any work so that a
// path that cannot be written is refused at once, and written at the end in
// one piece. A regular file (or a new one) is written to a temporary file in
// the same folder, renamed into place: a crash or a kill leaves the old file
// or the complete new one. "-" is standard output;
// a path that is no regular file (a device such as /dev/full, a pipe) is
// opened when readied and written directly.
class ReportFile {
  public:
    ReportFile() = default;
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // Readies path; false with the reason when it cannot be written: a folder,
    // a missing folder, no permission to write it or its folder.
    bool open(const std::string& path, std::string& reason);

    // Writes text and puts the file in place; false with the reason. Once only.
    bool commit(const std::string& text, std::string& reason);

    const std::string& path() const { return path_; }

  private:
    bool makeTemporary(std::string& reason);
    void discardTemporary();

    std::string path_;
    bool toRegularFile_ = false;  // written through a temporary file renamed into place
    std::string temporaryPath_;   // the temporary file while it exists
    unsigned mode_ = 0;           // the report's permissions
    int fd_ = -1;
    bool standardOutput_ = false;
};

// Writes text to the file at path, or to standard output for "-", as a
// ReportFile does; false with the reason when any of that failed.
bool writeTextFile(const std::string& path, const std::string& text, std::string& reason);

}  // namespace kernelsweep
