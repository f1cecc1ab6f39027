#pragma once
// Reading an OpenCL C source file.

#include <cstddef>
#include <string>

namespace opencl_host {

// Reads the whole file, opened for reading only in text mode, into text: every
// character, line ends and NUL bytes included, nothing trimmed or added. When
// the file cannot be opened or read, returns false, leaves text unchanged and
// puts the system's reason (e.g. "No such file or directory") in failureReason.
bool readSourceFile(const std::string& fileName, std::string& text, std::string& failureReason);

}  // namespace opencl_host
