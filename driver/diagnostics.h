#pragma once
// One-line messages on standard error, each starting with "kernelcheck: ".
// Standard output is flushed first, so that on a terminal the messages appear
// where they happened in the run, not before the output that preceded them.

#include <CL/cl.h>

#if defined(__GNUC__)
#define KERNELCHECK_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define KERNELCHECK_PRINTF_FORMAT(fmt, args)
#endif

// Writes "kernelcheck: " + the formatted text + "\n".
void diagnose(const char* format, ...) KERNELCHECK_PRINTF_FORMAT(1, 2);

// "kernelcheck: <call> failed: <status name> (<status>)", or with a detail such
// as the kernel's name: "kernelcheck: <call> (<detail>) failed: ...".
// detail may be null.
void reportFailedCall(const char* call, const char* detail, cl_int status);
