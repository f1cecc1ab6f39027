#include "opencl_host/source_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace opencl_host {

namespace {

std::string reasonFor(int error) {
    return error != 0 ? std::strerror(error) : "unknown error";
}

}  // namespace

bool readSourceFile(const std::string& fileName, std::string& text, std::string& failureReason) {
    errno = 0;
    std::FILE* file = std::fopen(fileName.c_str(), "r");
    if (file == nullptr) {
        failureReason = reasonFor(errno);
        return false;
    }

    std::string content;
    std::vector<char> chunk(1 << 16);
    std::size_t count = 0;
    while ((count = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) {
        content.append(chunk.data(), count);
    }
    // A directory opens on some systems and only fails here, with EISDIR.
    const bool readFailed = std::ferror(file) != 0;
    const int readError = errno;
    std::fclose(file);
    if (readFailed) {
        failureReason = reasonFor(readError);
        return false;
    }
    text = std::move(content);
    return true;
}

}  // namespace opencl_host
