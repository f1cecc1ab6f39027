#pragma once
// Chooses the GPU device the run works on and makes its context and queue.

#include <vector>

#include "opencl_host/bindings.h"

namespace kernelcheck {

// Fills platforms with every platform in the order reported, takes the first
// GPU device of the first platform whose name, lower-cased, contains "amd",
// and makes a context for that device alone and an in-order queue on it.
// Whatever is not found or cannot be made stays empty; each such failure is
// reported on standard error and the run goes on.
void setupDevice(std::vector<cl::Platform>& platforms, cl::Device& defDevice, cl::Context& context,
                 cl::CommandQueue& queue);

}  // namespace kernelcheck
