#include "kernelcheck/report_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kernelcheck {

namespace {

int firstFlushError = 0;

}  // namespace

void flushReport() {
    errno = 0;
    if (std::fflush(stdout) != 0 && firstFlushError == 0) firstFlushError = errno != 0 ? errno : EIO;
}

bool reportWritten(std::string& reason) {
    flushReport();
    if (std::ferror(stdout) == 0 && firstFlushError == 0) return true;
    reason = std::strerror(firstFlushError != 0 ? firstFlushError : EIO);
    return false;
}

}  // namespace kernelcheck
