#pragma once
// Names of OpenCL status codes, for messages a person reads.

#include <CL/cl.h>

// "CL_INVALID_KERNEL_NAME" for -46; "CL_SUCCESS" for 0; "unknown OpenCL status"
// for a code that OpenCL does not define.
const char* clStatusName(cl_int status);
