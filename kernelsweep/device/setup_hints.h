#pragma once
// The second half of a setup failure's message: what exists and the way on,
// so that the one line both explains the refusal and names the fix.

#include <string>
#include <vector>

namespace kernelsweep {

// For a kernel name the program lacks. programKernels is CL_PROGRAM_KERNEL_NAMES
// (names separated by ';'). Lists the kernels the program has, and names the
// one that differs from `requested` only in case, when there is one.
std::string unknownKernelHint(const std::string& requested, const std::string& programKernels);

// For a platform selector that matches nothing. anyPlatform: whether the loader
// found a platform at all; aPlatformName: one platform's name for the example
// (empty when none is known).
std::string noPlatformHint(bool anyPlatform, const std::string& aPlatformName);

// The devices of one type on a platform, for a type that has none there.
struct DevicesOfType {
    std::string type;  // "gpu", "cpu", "accelerator"
    std::size_t count = 0;
};

// For a device selector that matches nothing because the platform has no
// device of the chosen type: names the types it does have, each with its -t.
// Empty when no other type has devices (or the type has some).
std::string otherDeviceTypesHint(const std::vector<DevicesOfType>& others);

}  // namespace kernelsweep
