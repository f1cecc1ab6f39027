#pragma once
// One-line messages on standard error, each starting with the program's name
// and ": ". Standard output is flushed first, so that on a terminal the
// messages appear where they happened in the run, not before the output that
// preceded them.

#include <CL/cl.h>

#if defined(__GNUC__)
#define OPENCL_HOST_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define OPENCL_HOST_PRINTF_FORMAT(fmt, args)
#endif

namespace opencl_host {

// Sets the name that starts every message ("kernelcheck", "kernelsweep").
// name must outlive the messages (a string literal). Until it is set, messages
// start with "opencl_host: ".
void setProgramName(const char* name);

// Writes "<program>: " + the formatted text + "\n".
void diagnose(const char* format, ...) OPENCL_HOST_PRINTF_FORMAT(1, 2);

// "<program>: <call> failed: <status name> (<status>)", or with a detail such
// as the kernel's name: "<program>: <call> (<detail>) failed: ...".
// detail may be null.
void reportFailedCall(const char* call, const char* detail, cl_int status);

}  // namespace opencl_host
