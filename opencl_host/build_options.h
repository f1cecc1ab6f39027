#pragma once
// The build options of kernelcheck, and of kernelsweep and its --isa when the
// user gives none: OpenCL C 2.0, and a single compiler warning fails the build.

namespace opencl_host {

inline constexpr const char* kDefaultBuildOptions = "-cl-std=CL2.0 -Werror";

}  // namespace opencl_host
