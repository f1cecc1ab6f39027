/*
 * Reads what a file gained past a given offset, by descriptor or by path, using its stat size to
 * notice a file that was started again; the path form opens its own descriptor, hands it to the
 * descriptor form, and closes it.
 */
#include "kernelsweep/device/file_growth.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kernelsweep {

std::uint64_t fileSize(int fd) {
    struct stat file {};
    return fd >= 0 && fstat(fd, &file) == 0 ? static_cast<std::uint64_t>(file.st_size) : 0;
}

std::uint64_t fileSize(const std::string& path) {
    struct stat file {};
    return stat(path.c_str(), &file) == 0 ? static_cast<std::uint64_t>(file.st_size) : 0;
}

std::string addedSince(int fd, std::uint64_t offset, std::size_t maxBytes) {
    if (fd < 0) return "";
    // A file now shorter than offset was restarted, so reading begins at 0: offset 500 on a
    // 200-byte file returns all 200 bytes.
    if (fileSize(fd) < offset) offset = 0;
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const std::size_t room = std::min(sizeof buffer, maxBytes - text.size());
        if (room == 0) break;
        // pread leaves the descriptor's position untouched; end of file or an error other than
        // EINTR ends the loop with what was read so far.
        const ssize_t got = pread(fd, buffer, room, static_cast<off_t>(offset + text.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

std::string addedSince(const std::string& path, std::uint64_t offset, std::size_t maxBytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    std::string text = addedSince(fd, offset, maxBytes);
    close(fd);
    return text;
}

}  // namespace kernelsweep
