#pragma once
// A kernel's figures held against what a device allows: local memory per
// work-group, the Cache bound to a __constant argument, and, on an AMD
// platform, the 64 KiB of local memory that OpenCL on every AMD GPU gives a
// work-group. The worker checks them before a kernel's first launch, a refused
// launch and a crashed worker are explained with them, and the report says
// which limits a device left unknown. Figures in, text out: no OpenCL here.

#include <cstdint>
#include <string>

#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

// The most local memory OpenCL on any AMD GPU gives one work-group.
constexpr std::uint64_t kAmdLocalMemBytes = 65536;

// Private memory per work-item from which a worker killed by a signal gets the
// figure beside the signal, as a possible cause.
constexpr std::uint64_t kLargePrivateMemBytes = 65536;

// Whether a platform's name contains "amd", in any case.
bool isAmdPlatform(const std::string& platformName);

// The local memory one work-group may take on a device: what the device
// reports, lowered to kAmdLocalMemBytes on an AMD platform. 0: unknown.
struct LocalMemLimit {
    std::uint64_t bytes = 0;
    bool amd = false;  // the AMD limit is the one that holds
};
LocalMemLimit localMemLimit(const DeviceInfo& device);

// Why the kernel cannot run on the device over a Cache of cacheBytes: each
// resource over its limit with the kernel's figure and the limit, "; " between
// them. Empty when every known limit holds; a figure at its limit holds.
std::string limitBreach(const KernelFigures& kernel, const DeviceInfo& device, std::uint64_t cacheBytes);

// The limits that could not be compared ("local memory limit unknown"), "; "
// between them; empty when every limit that matters was compared.
std::string uncomparedLimits(const KernelFigures& kernel, const DeviceInfo& device, std::uint64_t cacheBytes);

// The kernel's and the device's figures, to stand beside the status of a launch
// the device refused.
std::string launchFigures(const KernelFigures& kernel, const DeviceInfo& device, std::uint32_t localSize,
                          std::uint64_t cacheBytes);

// The kernel's private memory as a possible cause of the signal that killed a
// worker running it, worded as a question; empty when the figure is not large.
std::string privateMemoryQuestion(const KernelFigures& kernel);

}  // namespace kernelsweep
