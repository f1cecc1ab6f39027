#pragma once
// --isa --html: the occupancy report as a page. For each target and kernel, a
// step chart of waves per SIMD against the VGPR count, the kernel's other
// resources held as they are, with its own count marked and the next step
// named ("one more wave at <= 64 VGPRs"): what trimming registers would buy.

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

#include "amdgpu_isa/occupancy.h"
#include "kernelsweep/report/svg_charts.h"

namespace kernelsweep {

// Waves per SIMD for every VGPR count from 1 to maxVgprs, the kernel's other
// resources as in use, as steps (each where the figure changes).
std::vector<Step> vgprSteps(const amdgpu_isa::TargetLimits& target, amdgpu_isa::KernelUse use, unsigned localSize,
                            unsigned maxVgprs);

// The next step towards fewer VGPRs: "one more wave at ≤ 64 VGPRs", "4 more
// waves at ≤ 64 VGPRs", or "no more waves from fewer VGPRs" when another
// limit holds the kernel.
std::string nextWaveText(const std::vector<Step>& steps, unsigned vgprs);

// The page of the report's rows (the JSON "isa" array), for the source and
// build options named; failed says the report stopped with an error.
std::string isaPage(const nlohmann::json& rows, const std::string& source, const std::string& buildOptions,
                    bool failed);

}  // namespace kernelsweep
