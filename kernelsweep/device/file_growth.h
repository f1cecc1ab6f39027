#pragma once
// What a file gained since an earlier offset. A worker reads the device's log
// and its own redirected standard output and error this way after each launch
// step, to send what that step added to the parent.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kernelsweep {

// The most of a file's growth read back at once: the rest is left unread.
constexpr std::size_t kMaxGrowthBytes = 64u << 20;

// The size of the file open on fd, or at path; 0 when it cannot be told.
std::uint64_t fileSize(int fd);
std::uint64_t fileSize(const std::string& path);

// What the file open on fd holds from offset on, at most maxBytes. A file now
// shorter than offset was started again, so all of it is new. fd stays valid
// when the file has been removed since.
std::string addedSince(int fd, std::uint64_t offset, std::size_t maxBytes = kMaxGrowthBytes);

// The same for the file at path; empty when it cannot be opened.
std::string addedSince(const std::string& path, std::uint64_t offset, std::size_t maxBytes = kMaxGrowthBytes);

}  // namespace kernelsweep
