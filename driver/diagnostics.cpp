#include "driver/diagnostics.h"

#include <cstdarg>
#include <cstdio>

#include "driver/cl_status_name.h"

void diagnose(const char* format, ...) {
    std::fflush(stdout);
    std::fputs("kernelcheck: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

void reportFailedCall(const char* call, const char* detail, cl_int status) {
    if (detail != nullptr) {
        diagnose("%s (%s) failed: %s (%d)", call, detail, clStatusName(status), static_cast<int>(status));
    } else {
        diagnose("%s failed: %s (%d)", call, clStatusName(status), static_cast<int>(status));
    }
}
