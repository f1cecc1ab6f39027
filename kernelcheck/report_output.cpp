#include "kernelcheck/report_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "opencl_host/diagnostics.h"

namespace kernelcheck {

namespace {

int firstFlushError = 0;

}  // namespace

void flushReport() {
    errno = 0;
    if (std::fflush(stdout) != 0 && firstFlushError == 0) firstFlushError = errno != 0 ? errno : EIO;
}

bool reportWritten() {
    flushReport();
    if (std::ferror(stdout) == 0 && firstFlushError == 0) return true;
    opencl_host::diagnose("cannot write the report: %s", std::strerror(firstFlushError != 0 ? firstFlushError : EIO));
    return false;
}

}  // namespace kernelcheck
