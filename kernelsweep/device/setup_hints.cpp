/*
 * Builds the hint texts shown after a setup failure: the kernels a program has, with a name that
 * differs from the request only in case, how to pick another platform, and which other device
 * types a platform offers.
 */
#include "kernelsweep/device/setup_hints.h"

#include "opencl_host/platform_choice.h"

namespace kernelsweep {

// The list is split on ';' and empty names are skipped, so "A;;b" gives A and b, and a string
// holding only separators gives "the program has no kernels".
std::string unknownKernelHint(const std::string& requested, const std::string& programKernels) {
    std::vector<std::string> names;
    std::string name;
    for (std::size_t at = 0; at <= programKernels.size(); ++at) {
        // A NUL byte ends the text, as in the string the device returned.
        if (at == programKernels.size() || programKernels[at] == ';' || programKernels[at] == '\0') {
            if (!name.empty()) names.push_back(name);
            name.clear();
            if (at < programKernels.size() && programKernels[at] == '\0') break;
            continue;
        }
        name += programKernels[at];
    }
    if (names.empty()) return "the program has no kernels";

    std::string hint = "the program's kernels: " + opencl_host::quotedNames(names);
    const std::string lowered = opencl_host::lowerCased(requested);
    for (const std::string& candidate : names) {
        // Only the first name that matches the request when both are lower-cased, but differs from
        // it exactly, is suggested.
        if (candidate != requested && opencl_host::lowerCased(candidate) == lowered) {
            hint += " (names are case-sensitive: -k " + candidate + "?)";
            break;
        }
    }
    return hint;
}

std::string noPlatformHint(bool anyPlatform, const std::string& aPlatformName) {
    const std::string demo = "for a demo without a GPU, the CPU stand-in platform (README, \"The two commands\")";
    if (!anyPlatform) return "install your GPU vendor's OpenCL driver; " + demo;
    // The example quotes the platform name given, or falls back to index 0 when that name is
    // empty.
    const std::string example = aPlatformName.empty() ? "-p 0" : "-p \"" + aPlatformName + "\"";
    return "to use another: " + example +
           " (an index or text in its name; --list shows them), with -t cpu for a "
           "CPU device; " +
           demo;
}

std::string otherDeviceTypesHint(const std::vector<DevicesOfType>& others) {
    std::string hint;
    for (const DevicesOfType& other : others) {
        // Types with no devices are skipped, so the hint is empty when every count is zero;
        // otherwise it reads like "the platform has 2 gpu devices (-t gpu), and 1 cpu device (-t
        // cpu)".
        if (other.count == 0) continue;
        hint += hint.empty() ? "the platform has " : ", and ";
        hint += std::to_string(other.count) + " " + other.type + (other.count == 1 ? " device" : " devices") + " (-t " +
                other.type + ")";
    }
    return hint;
}

}  // namespace kernelsweep
