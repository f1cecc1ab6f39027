/*
 * Turns a kernel's figures and a device's limits into report text. Each function goes through
 * localMemLimit, so an AMD platform is judged by the 64 KiB cap. limitBreach names each limit
 * exceeded, uncomparedLimits each one that could not be checked, launchFigures lays both sides
 * out, and privateMemoryQuestion raises a large private-memory figure. A device figure of 0 means
 * unreported: it is never compared, only named.
 */
#include "kernelsweep/limits/kernel_limits.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace kernelsweep {
namespace {

std::string bytes(std::uint64_t count) {
    return std::to_string(count) + " B";
}

// Puts "; " between parts only. An empty list gives an empty text, which the callers return to
// mean every limit holds.
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : "; ") + part;
    return text;
}

const char* spaceName(CacheSpace space) {
    switch (space) {
        case CacheSpace::global:
            return " __global";
        case CacheSpace::constant:
            return " __constant";
        case CacheSpace::other:
            return " in another address space";
        case CacheSpace::unknown:
            break;
    }
    return "";
}

std::string limitText(std::uint64_t limit) {
    return limit == 0 ? std::string("unknown") : bytes(limit);
}

}  // namespace

// Each byte passes through unsigned char because std::tolower on a negative char is undefined. The
// substring "amd" may appear anywhere in the name.
bool isAmdPlatform(const std::string& platformName) {
    std::string lowered = platformName;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered.find("amd") != std::string::npos;
}

// On AMD, a report of 0 or above 65536 becomes 65536 with amd set. A smaller report, say 32768, is
// kept with amd false and named as the device's own limit. Off AMD the report passes through, 0
// included.
LocalMemLimit localMemLimit(const DeviceInfo& device) {
    if (isAmdPlatform(device.platformName) && (device.localMemBytes == 0 || device.localMemBytes > kAmdLocalMemBytes))
        return {kAmdLocalMemBytes, true};
    return {device.localMemBytes, false};
}

std::string limitBreach(const KernelFigures& kernel, const DeviceInfo& device, std::uint64_t cacheBytes) {
    std::vector<std::string> over;
    const LocalMemLimit local = localMemLimit(device);
    // Strictly greater, so a kernel at exactly the limit holds. An unreported limit (0) is left to
    // uncomparedLimits.
    if (local.bytes != 0 && kernel.localMemBytes > local.bytes) {
        over.push_back("local memory " + bytes(kernel.localMemBytes) + " per work-group exceeds " +
                       (local.amd ? "the " + bytes(local.bytes) + " OpenCL gives a work-group on AMD GPUs"
                                  : "the device's " + bytes(local.bytes) + " (CL_DEVICE_LOCAL_MEM_SIZE)"));
    }
    if (kernel.cacheSpace == CacheSpace::constant && device.maxConstantBytes != 0 &&
        cacheBytes > device.maxConstantBytes) {
        over.push_back("__constant Cache of " + bytes(cacheBytes) + " exceeds the device's " +
                       bytes(device.maxConstantBytes) + " of constant buffer (CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE)");
    }
    return joined(over);
}

std::string uncomparedLimits(const KernelFigures& kernel, const DeviceInfo& device, std::uint64_t cacheBytes) {
    std::vector<std::string> unknown;
    // Never true on AMD, where localMemLimit turns a report of 0 into 65536.
    if (localMemLimit(device).bytes == 0) unknown.push_back("local memory limit unknown");
    if (kernel.cacheSpace == CacheSpace::constant && device.maxConstantBytes == 0)
        unknown.push_back("constant buffer limit unknown");
    // A Cache of unknown address space is named only when it would breach the constant limit were
    // it __constant. Below that limit its space does not matter.
    if (kernel.cacheSpace == CacheSpace::unknown && device.maxConstantBytes != 0 &&
        cacheBytes > device.maxConstantBytes)
        unknown.push_back("the Cache argument's address space unknown, constant buffer limit not compared");
    return joined(unknown);
}

std::string launchFigures(const KernelFigures& kernel, const DeviceInfo& device, std::uint32_t localSize,
                          std::uint64_t cacheBytes) {
    // A nonzero required size is shown beside the maximum, as in "(at most 256, declared 64)".
    const std::string declared =
        kernel.requiredWorkGroupSize != 0 ? ", declared " + std::to_string(kernel.requiredWorkGroupSize) : "";
    std::string text = "kernel: work-group " + std::to_string(localSize) + " (at most " +
                       std::to_string(kernel.maxWorkGroupSize) + declared + "), private " +
                       bytes(kernel.privateMemBytes) + " per work-item, local " + bytes(kernel.localMemBytes) +
                       " per work-group, Cache " + bytes(cacheBytes) + spaceName(kernel.cacheSpace);
    text += "; device: work-groups up to " + std::to_string(device.maxWorkGroupSize) + ", local memory " +
            limitText(device.localMemBytes);
    const LocalMemLimit local = localMemLimit(device);
    if (local.amd) text += " (" + bytes(local.bytes) + " on AMD GPUs)";
    text += ", constant buffer " + limitText(device.maxConstantBytes) + ", allocations up to " +
            bytes(device.maxAllocBytes);
    return text;
}

std::string privateMemoryQuestion(const KernelFigures& kernel) {
    if (kernel.privateMemBytes < kLargePrivateMemBytes) return "";
    return bytes(kernel.privateMemBytes) + " of private memory per work-item: more than the device can give?";
}

}  // namespace kernelsweep
