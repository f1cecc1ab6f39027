#pragma once
// The working middle of the run: the Cache on host and device, the host's
// reference items, and one run of each kernel.

#include <cstdint>

#include "opencl_host/bindings.h"

namespace kernelcheck {

// Runs one kernel over the Cache and copies its 64 items into row (1024 Words):
// clears result, binds the five arguments (cache, result, 12345, 64, 0),
// launches one work-group of 64 work-items, waits for the queue and reads
// result back with a blocking read. Steps that would act on an empty object
// are skipped and said so on standard error; every failed call is reported
// there too, and the remaining steps still run.
void runKernelRow(cl::CommandQueue& queue, cl::Kernel& kernel, const char* kernelName, cl::Buffer& cache,
                  cl::Buffer& result, std::uint32_t* row);

// Fills the Cache in blocks, creates cache and result in context, copies the
// Cache into cache, derives row 0 of resBlocks on the host, then runs "Init1"
// into row 1 and "Init2" into row 2.
void dispatchKernels(cl::Context& context, cl::CommandQueue& queue, cl::Kernel& kernelInit1, cl::Kernel& kernelInit2,
                     cl::Buffer& cache, cl::Buffer& result, std::uint8_t* blocks, std::uint32_t* resBlocks);

}  // namespace kernelcheck
