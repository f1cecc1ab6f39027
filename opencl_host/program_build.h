#pragma once
// Building a program for one device, its build log, and its kernels.

#include <string>

#include "opencl_host/bindings.h"

namespace opencl_host {

// Builds program for device alone with options, through clBuildProgram itself:
// the bindings' build() also fetches every device's log after each build, and
// the log is wanted only after a failure. Returns the build's status.
cl_int buildForDevice(const cl::Program& program, const cl::Device& device, const char* options);

// The device's build log of program; status gets the query's status.
std::string buildLog(const cl::Program& program, const cl::Device& device, cl_int& status);

// The kernel called name in program; status gets clCreateKernel's status and
// the wrapper stays empty when it fails.
cl::Kernel createKernel(const cl::Program& program, const char* name, cl_int& status);

}  // namespace opencl_host
