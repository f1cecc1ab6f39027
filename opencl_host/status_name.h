#pragma once
// Names of OpenCL status codes, for messages a person reads.

#include <CL/cl.h>

#include <string>

namespace opencl_host {

// "CL_INVALID_KERNEL_NAME" for -46; "CL_SUCCESS" for 0; "unknown OpenCL status"
// for a code that OpenCL does not define.
const char* statusName(cl_int status);

// "CL_INVALID_KERNEL_NAME (-46)": the name and the number, as messages show a status.
std::string statusText(cl_int status);

// "CL_OUT_OF_RESOURCES (-5) from clEnqueueNDRangeKernel": a failed call as messages name it.
std::string failedCall(const std::string& call, cl_int status);

}  // namespace opencl_host
