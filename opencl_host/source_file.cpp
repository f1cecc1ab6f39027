#include "opencl_host/source_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace opencl_host {

namespace {

std::string reasonFor(int error) {
    return error != 0 ? std::strerror(error) : "unknown error";
}

std::string tooLargeReason(std::size_t maxBytes) {
    if (maxBytes % (std::size_t{1} << 20) == 0) return "larger than " + std::to_string(maxBytes >> 20) + " MiB";
    return "larger than " + std::to_string(maxBytes) + " bytes";
}

}  // namespace

bool readSourceFile(const std::string& fileName, std::string& text, std::string& failureReason, std::size_t maxBytes) {
    errno = 0;
    std::FILE* file = std::fopen(fileName.c_str(), "r");
    if (file == nullptr) {
        failureReason = reasonFor(errno);
        return false;
    }

    // A regular file tells its size up front; devices and pipes are read up
    // to one byte past the limit, which proves them too large.
    struct stat status;
    if (::fstat(::fileno(file), &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::uint64_t>(status.st_size) > maxBytes) {
        std::fclose(file);
        failureReason = tooLargeReason(maxBytes);
        return false;
    }

    std::string content;
    std::vector<char> chunk(1 << 16);
    std::size_t count = 0;
    bool tooLarge = false;
    while ((count = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
        if (count > maxBytes - content.size()) {
            tooLarge = true;
            break;
        }
        content.append(chunk.data(), count);
    }
    // A directory opens on some systems and only fails here, with EISDIR.
    const bool readFailed = !tooLarge && std::ferror(file) != 0;
    const int readError = errno;
    std::fclose(file);
    if (tooLarge) {
        failureReason = tooLargeReason(maxBytes);
        return false;
    }
    if (readFailed) {
        failureReason = reasonFor(readError);
        return false;
    }
    text = std::move(content);
    return true;
}

}  // namespace opencl_host
