#include "amdgpu_isa/isa_rows.h"

#include <nlohmann/json.hpp>

namespace amdgpu_isa {

std::string formatIsaLine(const IsaRow& row) {
    const KernelResources& k = row.kernel;
    std::string line = row.target + " " + k.name + " wave=" + std::to_string(k.wavefrontSize) +
                       " vgpr=" + std::to_string(k.vgprCount) + " sgpr=" + std::to_string(k.sgprCount);
    if (row.targetHasAgprs) line += " agpr=" + std::to_string(k.agprCount.value_or(0));
    line += " scratch=" + std::to_string(k.scratchBytes) + " lds=" + std::to_string(k.ldsBytes) +
            " vgpr_spill=" + std::to_string(k.vgprSpillCount) + " sgpr_spill=" + std::to_string(k.sgprSpillCount) +
            " local=" + std::to_string(row.localSize);
    if (row.occupancy) {
        line += " waves_per_simd=" + std::to_string(row.occupancy->wavesPerSimd) +
                " limit=" + limitName(row.occupancy->limit);
    } else {
        line += " waves_per_simd=- limit=-";
    }
    return line;
}

nlohmann::json isaRowJson(const IsaRow& row) {
    const KernelResources& k = row.kernel;
    nlohmann::json entry = {
        {"target", row.target},
        {"isa", row.isaName},
        {"kernel", k.name},
        {"wavefront_size", k.wavefrontSize},
        {"vgpr_count", k.vgprCount},
        {"sgpr_count", k.sgprCount},
        {"agpr_count", nullptr},
        {"scratch_bytes", k.scratchBytes},
        {"lds_bytes", k.ldsBytes},
        {"vgpr_spill_count", k.vgprSpillCount},
        {"sgpr_spill_count", k.sgprSpillCount},
        {"max_flat_workgroup_size", k.maxFlatWorkgroupSize},
        {"required_workgroup_size", nullptr},
        {"local_size", row.localSize},
        {"waves_per_simd", nullptr},
        {"occupancy_limit", nullptr},
        {"limits", nullptr},
    };
    if (row.targetHasAgprs) entry["agpr_count"] = k.agprCount.value_or(0);
    if (k.requiredWorkgroupSize) entry["required_workgroup_size"] = *k.requiredWorkgroupSize;
    if (row.occupancy) {
        const Occupancy& o = *row.occupancy;
        entry["waves_per_simd"] = o.wavesPerSimd;
        entry["occupancy_limit"] = limitName(o.limit);
        entry["limits"] = {{"vgpr", o.byVgprs}, {"sgpr", o.bySgprs}, {"lds", o.byLds}, {"wave_slots", o.waveSlots}};
    }
    return entry;
}

std::vector<std::string> isaRowWarnings(const IsaRow& row) {
    const KernelResources& k = row.kernel;
    const std::string subject = "WARNING: " + row.target + " " + k.name;
    std::vector<std::string> warnings;
    if (row.occupancy && row.occupancy->limit == OccupancyLimit::WorkgroupSize) {
        std::string reason = k.requiredWorkgroupSize
                                 ? "it requires work-groups of exactly " + std::to_string(*k.requiredWorkgroupSize)
                                 : "it was compiled for at most " + std::to_string(k.maxFlatWorkgroupSize);
        warnings.push_back(subject + " cannot run in work-groups of " + std::to_string(row.localSize) + ": " + reason +
                           " work-items");
    }
    std::string problems;
    auto add = [&problems](const std::string& part) { problems += (problems.empty() ? " " : ", ") + part; };
    if (k.vgprSpillCount != 0) add("spills " + std::to_string(k.vgprSpillCount) + " VGPRs");
    if (k.sgprSpillCount != 0) add("spills " + std::to_string(k.sgprSpillCount) + " SGPRs");
    if (k.scratchBytes != 0) add("uses " + std::to_string(k.scratchBytes) + " bytes of scratch memory per work-item");
    if (!problems.empty()) {
        // VGPRs spill to scratch; SGPRs spill into lanes of VGPRs, and to scratch only when those run out.
        const bool scratch = k.scratchBytes != 0 || k.vgprSpillCount != 0;
        warnings.push_back(subject + problems +
                           (scratch ? " (scratch is off-chip memory, far slower than registers: fix this first)"
                                    : " (each spilled SGPR costs VGPR lanes and extra instructions: fix this first)"));
    }
    return warnings;
}

}  // namespace amdgpu_isa
