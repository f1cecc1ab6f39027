#pragma once
// Theoretical occupancy of a compiled kernel on an AMD GPU: how many waves one
// SIMD can keep in flight, from the kernel's registers and local memory, the
// work-group size and the target's register files, local memory and wave slots.

#include <cstdint>
#include <optional>
#include <string>

namespace amdgpu_isa {

// One generation's resources at one wavefront size (see occupancy.cpp for the sources).
struct TargetLimits {
    const char* family = "";  // "gfx8", "gfx9", "gfx90a", "gfx10.1", "gfx10.3"
    unsigned wavefrontSize = 64;
    unsigned vgprsPerSimd = 0;     // register file of one SIMD, in VGPRs of one wave
    unsigned vgprGranule = 0;      // VGPRs are allocated to a wave in blocks of this many
    bool sgprsLimitWaves = false;  // gfx8/gfx9: SGPRs share a file of 800 per SIMD
    unsigned maxWavesPerSimd = 0;  // wave slots
    unsigned simdsPerCu = 0;       // SIMDs that share one LDS (a CU, or a gfx10 WGP)
    unsigned ldsBytesPerCu = 0;
    unsigned ldsBytesPerWorkgroup = 0;  // the most one work-group may allocate
    unsigned ldsGranule = 0;            // LDS is allocated to a work-group in blocks of this many bytes
    bool hasAgprs = false;              // accumulation registers (gfx908, gfx90a)
};

// The limits for a processor ("gfx900", "gfx1030") at the kernel's wavefront
// size; nothing for generations without a table here (gfx6, gfx7, later than gfx10.3).
std::optional<TargetLimits> targetLimits(const std::string& processor, unsigned wavefrontSize);

// Whether the processor has accumulation registers (the metadata then carries .agpr_count).
bool hasAgprs(const std::string& processor);

enum class OccupancyLimit {
    Vgprs,          // the VGPR file
    Sgprs,          // the SGPR file (gfx8/gfx9)
    Lds,            // local memory per CU/WGP, or more than a work-group may have
    WaveSlots,      // the hardware's waves per SIMD
    WorkgroupSize,  // the kernel cannot launch at the local size (not its required size, or above its maximum)
};

// The name used in the report: "vgpr", "sgpr", "lds", "wave_slots", "workgroup_size".
const char* limitName(OccupancyLimit limit);

struct KernelUse {
    unsigned vgprs = 0;  // the metadata's .vgpr_count (unified count on gfx90a)
    unsigned sgprs = 0;  // the metadata's .sgpr_count
    std::uint64_t ldsBytes = 0;
    unsigned maxFlatWorkgroupSize = 0;              // 0: not known, not checked
    std::optional<unsigned> requiredWorkgroupSize;  // the only size it launches with, when it says
};

struct Occupancy {
    unsigned wavesPerSimd = 0;  // 0: the kernel cannot run at this local size
    OccupancyLimit limit = OccupancyLimit::WaveSlots;
    // Each limit on its own, in waves per SIMD.
    unsigned byVgprs = 0;
    unsigned bySgprs = 0;
    unsigned byLds = 0;
    unsigned waveSlots = 0;
};

// Waves per SIMD for work-groups of localSize work-items (localSize > 0): the
// smallest of the VGPR, SGPR, LDS and wave-slot limits. When several limits
// give the same smallest figure, the wave slots are named if they are among
// them (the kernel is not held back), else the first of VGPRs, SGPRs, LDS.
Occupancy computeOccupancy(const TargetLimits& target, const KernelUse& kernel, unsigned localSize);

}  // namespace amdgpu_isa
