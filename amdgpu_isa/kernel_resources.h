#pragma once
// What the compiler reserved for one kernel on one AMD GPU target, as the code
// object's metadata records it.

#include <cstdint>
#include <optional>
#include <string>

namespace amdgpu_isa {

struct KernelResources {
    std::string name;
    unsigned wavefrontSize = 0;
    // On targets with a unified register file (gfx90a) this already counts the
    // accumulation registers: it is what the occupancy rule divides the file by.
    unsigned vgprCount = 0;
    unsigned sgprCount = 0;             // including VCC and the other reserved SGPRs
    std::optional<unsigned> agprCount;  // only on targets with accumulation registers
    std::uint64_t scratchBytes = 0;     // private segment per work-item
    std::uint64_t ldsBytes = 0;         // group segment (local memory) per work-group
    unsigned vgprSpillCount = 0;
    unsigned sgprSpillCount = 0;
    unsigned maxFlatWorkgroupSize = 0;  // 0 when the metadata does not say
    // reqd_work_group_size(x, y, z) as x*y*z: the only work-group size the kernel launches with.
    std::optional<unsigned> requiredWorkgroupSize;
};

}  // namespace amdgpu_isa
