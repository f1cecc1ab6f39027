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

// Writes text to the file at path, or to standard output for "-", flushed and
// (for a file) closed; false with the reason when any of that failed.
bool writeTextFile(const std::string& path, const std::string& text, std::string& reason);

}  // namespace kernelsweep
