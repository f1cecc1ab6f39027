#include "kernelsweep/amd_paths/amd_targets.h"

namespace kernelsweep::amd_paths {
namespace {

// Read from clang-15 -x cl -cl-std=CL2.0 -nogpulib -target amdgcn-amd-amdhsa -mcpu=<target> -E -dM,
// less what the same compiler defines for a CPU target and less the macros that
// describe the C ABI of the target (alignment, position-independent code, wint_t)
// rather than the GPU. The prelude's test compares this list with the compiler.
std::vector<Macro> identityOf(const char* target, const char* wave, const char* family, const char* targetMacro) {
    return {
        {"__AMD__", "1"},
        {"__AMDGCN__", "1"},
        {"__AMDGPU__", "1"},
        {"__AMDGCN_WAVEFRONT_SIZE", wave},
        {family, "1"},
        {targetMacro, "1"},
        {"__amdgcn_processor__", std::string("\"") + target + "\""},
        {"__amdgcn_target_id__", std::string("\"") + target + "\""},
        {"FP_FAST_FMA", "1"},
        {"FP_FAST_FMAF", "1"},
        {"__HAS_FMAF__", "1"},
        {"__HAS_FP64__", "1"},
        {"__HAS_LDEXPF__", "1"},
    };
}

}  // namespace

const std::vector<AmdTarget>& amdTargets() {
    static const std::vector<AmdTarget> targets{AmdTarget::Gfx900, AmdTarget::Gfx1030};
    return targets;
}

const TargetFacts& targetFacts(AmdTarget target) {
    static const TargetFacts gfx900{AmdTarget::Gfx900, "gfx900", 64,
                                    identityOf("gfx900", "64", "__GFX9__", "__gfx900__")};
    static const TargetFacts gfx1030{AmdTarget::Gfx1030, "gfx1030", 32,
                                     identityOf("gfx1030", "32", "__GFX10__", "__gfx1030__")};
    return target == AmdTarget::Gfx900 ? gfx900 : gfx1030;
}

const TargetFacts* targetNamed(const std::string& name) {
    for (const AmdTarget target : amdTargets())
        if (targetFacts(target).name == name) return &targetFacts(target);
    return nullptr;
}

}  // namespace kernelsweep::amd_paths
