#include "opencl_host/diagnostics.h"

#include <cstdarg>
#include <cstdio>

#include "opencl_host/status_name.h"

namespace opencl_host {

namespace {

const char* programName = "opencl_host";

}  // namespace

void setProgramName(const char* name) {
    programName = name;
}

void diagnose(const char* format, ...) {
    std::fflush(stdout);
    std::fputs(programName, stderr);
    std::fputs(": ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

void reportFailedCall(const char* call, const char* detail, cl_int status) {
    if (detail != nullptr) {
        diagnose("%s (%s) failed: %s", call, detail, statusText(status).c_str());
    } else {
        diagnose("%s failed: %s", call, statusText(status).c_str());
    }
}

}  // namespace opencl_host
