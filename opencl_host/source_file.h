#pragma once
// Reading an OpenCL C source file.

#include <cstddef>
#include <cstdint>
#include <string>

namespace opencl_host {

// No real kernel source comes near this size; a file that never ends (a link
// to /dev/zero, a huge sparse file) is refused here instead of filling memory.
constexpr std::size_t kMaxSourceBytes = std::size_t{256} << 20;

// Reads the whole file, opened for reading only in text mode, into text: every
// character, line ends and NUL bytes included, nothing trimmed or added. When
// the file cannot be opened or read, returns false, leaves text unchanged and
// puts the system's reason (e.g. "No such file or directory") in failureReason;
// a file longer than maxBytes fails with "larger than 256 MiB". A named pipe is
// read until its writer closes it.
bool readSourceFile(const std::string& fileName, std::string& text, std::string& failureReason,
                    std::size_t maxBytes = kMaxSourceBytes);

}  // namespace opencl_host
