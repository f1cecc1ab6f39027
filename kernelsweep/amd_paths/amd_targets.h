#pragma once
// The AMD targets whose preprocessor view of a kernel the tool reproduces: one
// with waves of 64 (gfx900, GCN) and one with waves of 32 (gfx1030, RDNA 2),
// each with the macros AMD's compiler predefines for it and a check device's
// compiler does not.

#include <string>
#include <utility>
#include <vector>

namespace kernelsweep::amd_paths {

enum class AmdTarget { Gfx900, Gfx1030 };

struct Macro {
    std::string name;
    std::string value;
};

// What a build for a target needs to know of it.
struct TargetFacts {
    AmdTarget target;
    std::string name;             // "gfx900"
    unsigned waveSize;            // 64 or 32
    std::vector<Macro> identity;  // the compiler's own macros for the target (__AMDGCN__, __gfx900__, ...)
};

const std::vector<AmdTarget>& amdTargets();
const TargetFacts& targetFacts(AmdTarget target);
// The target of that -mcpu name among amdTargets(); null for another.
const TargetFacts* targetNamed(const std::string& name);

// The extension macros AMD's compiler predefines for OpenCL C on every target.
inline constexpr const char* kMediaOps = "cl_amd_media_ops";
inline constexpr const char* kMediaOps2 = "cl_amd_media_ops2";

}  // namespace kernelsweep::amd_paths
