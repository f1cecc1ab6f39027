#pragma once
// Turns "kernels.cl" from the working directory into the kernels "Init1" and "Init2".

#include <string>

#include "opencl_host/bindings.h"

namespace kernelcheck {

// Reads "kernels.cl" into strSource, points sources at it, creates program in
// context, prints "Compiling OpenCl", builds the program for defDevice alone,
// then creates kernelInit1 and kernelInit2. Returns only after a successful
// build. When the file cannot be read, or the build fails (an empty program
// counts as a failed build), it waits for one key and ends the process with
// status 1; a failed build prints "Error building: " and the build log first.
void buildKernels(cl::Context& context, cl::Device& defDevice, std::string& strSource, cl::Program::Sources& sources,
                  cl::Program& program, cl::Kernel& kernelInit1, cl::Kernel& kernelInit2);

}  // namespace kernelcheck
