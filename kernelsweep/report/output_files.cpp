#include "kernelsweep/report/output_files.h"

#include <cerrno>
#include <cstring>

namespace kernelsweep {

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

bool writeTextFile(const std::string& path, const std::string& text, std::string& reason) {
    if (path == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return streamWritten(stdout, reason);
    }
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        reason = systemReason(errno);
        return false;
    }
    std::fwrite(text.data(), 1, text.size(), file);
    bool written = streamWritten(file, reason);
    errno = 0;
    if (std::fclose(file) != 0 && written) {
        reason = systemReason(errno);
        written = false;
    }
    return written;
}

}  // namespace kernelsweep
