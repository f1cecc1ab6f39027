#include "kernelsweep/report/output_files.h"
#include "kernelsweep/report/path_parts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kernelsweep {
namespace {

// The mode a file created by fopen would get: 0666 less the umask.
unsigned newFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool writeAll(int fd, const std::string& text, std::string& reason) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            reason = systemReason(n < 0 ? errno : EIO);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string systemReason(int error) {
    return error != 0 ? std::strerror(error) : "unknown error";
}

bool streamWritten(std::FILE* out, std::string& reason) {
    errno = 0;
    const bool flushed = std::fflush(out) == 0;
    const int error = errno;
    if (flushed && !std::ferror(out)) return true;
    reason = systemReason(error != 0 ? error : EIO);
    return false;
}

ReportFile::~ReportFile() {
    discardTemporary();
    if (fd_ >= 0) ::close(fd_);
}

void ReportFile::discardTemporary() {
    if (temporaryPath_.empty()) return;
    ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool ReportFile::open(const std::string& path, std::string& reason) {
    path_ = path;
    toRegularFile_ = true;
    if (path == "-") {
        standardOutput_ = true;
        return true;
    }
    struct stat existing = {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) {
        reason = systemReason(errno);
        return false;
    }
    if (exists && S_ISDIR(existing.st_mode)) {
        reason = "a folder, not a file";
        return false;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        toRegularFile_ = false;
        fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0) reason = systemReason(errno);
        return fd_ >= 0;
    }
    // A file the user keeps from writing stays as it is, although a rename could replace it.
    if (exists && ::access(path.c_str(), W_OK) != 0) {
        reason = systemReason(errno);
        return false;
    }
    // A file made and removed at once shows that the folder takes a new one;
    // the report's own temporary file is made when the report is written, so
    // that a sweep killed midway leaves nothing behind.
    mode_ = exists ? existing.st_mode & 07777 : newFileMode();
    if (!makeTemporary(reason)) return false;
    discardTemporary();
    return true;
}

bool ReportFile::makeTemporary(std::string& reason) {
    const std::string pattern = folderOf(path_) + "/." + nameOf(path_) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        reason = systemReason(error);
        // A folder that is there yet refuses a new file (a read-only one, /proc) is named:
        // its error alone would say that the report's own path is missing or locked.
        struct stat folder = {};
        if (::stat(folderOf(path_).c_str(), &folder) == 0 && S_ISDIR(folder.st_mode))
            reason = "its folder " + folderOf(path_) + " takes no new file" +
                     (error == ENOENT ? "" : ": " + systemReason(error));
        return false;
    }
    temporaryPath_ = name.data();
    // mkostemp makes the file private; the report gets the mode the file had, or a new file's.
    if (::fchmod(fd_, mode_) != 0) {
        reason = systemReason(errno);
        return false;
    }
    return true;
}

bool ReportFile::commit(const std::string& text, std::string& reason) {
    if (standardOutput_) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return streamWritten(stdout, reason);
    }
    if (toRegularFile_ && !makeTemporary(reason)) return false;
    if (fd_ < 0) {
        reason = "not open";
        return false;
    }
    bool written = writeAll(fd_, text, reason);
    if (written && !temporaryPath_.empty() && ::fsync(fd_) != 0) {
        reason = systemReason(errno);
        written = false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && written) {
        reason = systemReason(errno);
        written = false;
    }
    if (!written || temporaryPath_.empty()) return written;
    if (::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
        reason = systemReason(errno);
        return false;
    }
    temporaryPath_.clear();
    return true;
}

bool writeTextFile(const std::string& path, const std::string& text, std::string& reason) {
    ReportFile file;
    return file.open(path, reason) && file.commit(text, reason);
}

}  // namespace kernelsweep
