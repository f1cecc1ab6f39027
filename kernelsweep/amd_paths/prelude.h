#pragma once
// The text put before a kernel's source so that a check device compiles the
// paths an AMD GPU takes: the target's macros, the extension macros, and exact
// emulations of what those paths call. It ends in a #line directive, so that the
// compiler's messages keep pointing at the user's lines; a tool that counts the
// physical lines of what it was given (the simulator does) is mapped back with
// userLine().

#include <string>

#include "kernelsweep/amd_paths/amd_targets.h"

namespace kernelsweep::amd_paths {

// What the AMD side offers that a prelude can reproduce; a build falls back by
// leaving features out, one at a time.
enum Feature : unsigned {
    kTargetIdentity = 1u << 0,    // __AMDGCN__, __gfx900__, the wave size, ...
    kMediaOpsFeature = 1u << 1,   // cl_amd_media_ops and its functions
    kMediaOps2Feature = 1u << 2,  // cl_amd_media_ops2 and its functions
    kBuiltins = 1u << 3,          // __builtin_amdgcn_alignbit and the other built-ins
    kSubGroups = 1u << 4,         // cl_khr_subgroups and its built-ins, on sub-groups of the target's wave
};
inline constexpr unsigned kAllFeatures =
    kTargetIdentity | kMediaOpsFeature | kMediaOps2Feature | kBuiltins | kSubGroups;

// The feature's name as a report gives it ("cl_amd_media_ops", "__AMDGCN__", ...).
const char* featureName(Feature feature);

struct Prelude {
    std::string text;            // ends in #line 1 "<source name>"
    unsigned physicalLines = 0;  // lines before the user's first line
};

// The prelude for target with the given features; sourceName is the name the
// user's lines are reported under (their file's name).
Prelude makePrelude(AmdTarget target, unsigned features, const std::string& sourceName);

// The source a check device builds: the prelude, then the user's text.
std::string withPrelude(const Prelude& prelude, const std::string& source);

// The user's line at a physical line of withPrelude's text; 0 inside the prelude.
unsigned userLine(const Prelude& prelude, unsigned physicalLine);

}  // namespace kernelsweep::amd_paths
