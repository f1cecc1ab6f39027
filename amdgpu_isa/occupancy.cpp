#include "amdgpu_isa/occupancy.h"

#include <algorithm>

namespace amdgpu_isa {

namespace {

// Per-generation resources. Sources:
// - VGPR file and allocation granule, wave slots: LLVM's AMDGPU backend,
//   AMDGPUBaseInfo.cpp (getTotalNumVGPRs, getVGPRAllocGranule,
//   getMaxWavesPerEU) as of LLVM 15, the compiler inside the code object
//   manager: gfx8/gfx9 256 VGPRs in blocks of 4, 10 waves; gfx90a one unified
//   file of 512 VGPRs+AGPRs in blocks of 8, 8 waves; gfx10 1024 (wave32) or 512
//   (wave64) VGPRs, blocks of 8/4 on gfx10.1 and 16/8 on gfx10.3, 20 waves on
//   gfx10.1 and 16 on gfx10.3. clang-15 prints the occupancy it computes from
//   them ("; Occupancy:" in its assembly); the tests compare against it.
// - SGPRs: GCNSubtarget::getOccupancyWithNumSGPRs (see sgprWaves); from gfx10
//   on every wave has its own 106 SGPRs and they never limit occupancy.
// - LDS: 64 KiB per CU on gfx8/gfx9/gfx90a, shared by its 4 SIMDs; on gfx10 a
//   work-group processor (WGP, two CUs, 4 SIMD32s) has 128 KiB in WGP mode,
//   the compiler's default, while one work-group may address 64 KiB (LLVM
//   review D139468 "Clean up LDS-related occupancy calculations"; Mesa's radv
//   uses 128 KiB per WGP too). Allocated in blocks of 128 dwords = 512 bytes on
//   GFX7-GFX10 (LLVM AMDGPUUsage, the LDS_SIZE field of COMPUTE_PGM_RSRC2).
constexpr unsigned kKiB = 1024;

TargetLimits gcnLimits(const char* family) {
    TargetLimits limits;
    limits.family = family;
    limits.wavefrontSize = 64;
    limits.vgprsPerSimd = 256;
    limits.vgprGranule = 4;
    limits.sgprsLimitWaves = true;
    limits.maxWavesPerSimd = 10;
    limits.simdsPerCu = 4;
    limits.ldsBytesPerCu = 64 * kKiB;
    limits.ldsBytesPerWorkgroup = 64 * kKiB;
    limits.ldsGranule = 512;
    return limits;
}

TargetLimits rdnaLimits(const char* family, unsigned wavefrontSize, unsigned granuleWave32, unsigned maxWaves) {
    TargetLimits limits;
    limits.family = family;
    limits.wavefrontSize = wavefrontSize;
    limits.vgprsPerSimd = wavefrontSize == 32 ? 1024 : 512;
    limits.vgprGranule = wavefrontSize == 32 ? granuleWave32 : granuleWave32 / 2;
    limits.sgprsLimitWaves = false;
    limits.maxWavesPerSimd = maxWaves;
    limits.simdsPerCu = 4;
    limits.ldsBytesPerCu = 128 * kKiB;
    limits.ldsBytesPerWorkgroup = 64 * kKiB;
    limits.ldsGranule = 512;
    return limits;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// gfx8 and gfx9 (GCNSubtarget::getOccupancyWithNumSGPRs, Volcanic Islands and
// later): the count includes VCC, FLAT_SCRATCH and XNACK_MASK, as .sgpr_count does.
unsigned sgprWaves(unsigned sgprs) {
    if (sgprs <= 80) return 10;
    if (sgprs <= 88) return 9;
    if (sgprs <= 100) return 8;
    return 7;
}

unsigned roundUp(std::uint64_t value, unsigned granule) {
    return static_cast<unsigned>((value + granule - 1) / granule * granule);
}

}  // namespace

bool hasAgprs(const std::string& processor) {
    return processor == "gfx908" || processor == "gfx90a";
}

std::optional<TargetLimits> targetLimits(const std::string& processor, unsigned wavefrontSize) {
    std::optional<TargetLimits> limits;
    if (processor == "gfx90a") {
        limits = gcnLimits("gfx90a");
        limits->vgprsPerSimd = 512;
        limits->vgprGranule = 8;
        limits->maxWavesPerSimd = 8;
    } else if (startsWith(processor, "gfx8")) {
        limits = gcnLimits("gfx8");
    } else if (startsWith(processor, "gfx9")) {
        limits = gcnLimits("gfx9");
    } else if (startsWith(processor, "gfx101")) {
        limits = rdnaLimits("gfx10.1", wavefrontSize, 8, 20);
    } else if (startsWith(processor, "gfx103")) {
        limits = rdnaLimits("gfx10.3", wavefrontSize, 16, 16);
    }
    if (!limits || limits->wavefrontSize != wavefrontSize) return std::nullopt;
    limits->hasAgprs = hasAgprs(processor);
    return limits;
}

const char* limitName(OccupancyLimit limit) {
    switch (limit) {
        case OccupancyLimit::Vgprs:
            return "vgpr";
        case OccupancyLimit::Sgprs:
            return "sgpr";
        case OccupancyLimit::Lds:
            return "lds";
        case OccupancyLimit::WaveSlots:
            return "wave_slots";
        case OccupancyLimit::WorkgroupSize:
            return "workgroup_size";
    }
    return "?";
}

Occupancy computeOccupancy(const TargetLimits& target, const KernelUse& kernel, unsigned localSize) {
    Occupancy result;
    const unsigned maxWaves = target.maxWavesPerSimd;
    result.waveSlots = maxWaves;

    // A wave's VGPRs are rounded up to the granule; below one granule the
    // backend counts no limit at all (AMDGPUBaseInfo getNumWavesPerEUWithNumVGPRs).
    if (kernel.vgprs < target.vgprGranule) {
        result.byVgprs = maxWaves;
    } else {
        unsigned allocated = roundUp(kernel.vgprs, target.vgprGranule);
        result.byVgprs = std::min(std::max(target.vgprsPerSimd / allocated, 1u), maxWaves);
    }

    result.bySgprs = target.sgprsLimitWaves ? std::min(sgprWaves(kernel.sgprs), maxWaves) : maxWaves;

    // Local memory: as many work-groups fit on a CU (WGP) as its LDS holds;
    // their waves spread over its SIMDs. At least one work-group always fits
    // when it asks for no more than a work-group may have.
    if (kernel.ldsBytes == 0) {
        result.byLds = maxWaves;
    } else {
        unsigned allocated = roundUp(kernel.ldsBytes, target.ldsGranule);
        if (kernel.ldsBytes > target.ldsBytesPerWorkgroup) {
            result.byLds = 0;
        } else {
            unsigned groups = target.ldsBytesPerCu / allocated;
            unsigned wavesPerGroup = (localSize + target.wavefrontSize - 1) / target.wavefrontSize;
            unsigned waves = groups * wavesPerGroup / target.simdsPerCu;
            result.byLds = std::clamp(waves, 1u, maxWaves);
        }
    }

    const bool notItsRequiredSize = kernel.requiredWorkgroupSize && localSize != *kernel.requiredWorkgroupSize;
    if (notItsRequiredSize || (kernel.maxFlatWorkgroupSize != 0 && localSize > kernel.maxFlatWorkgroupSize)) {
        result.wavesPerSimd = 0;
        result.limit = OccupancyLimit::WorkgroupSize;
        return result;
    }

    result.wavesPerSimd = std::min({result.byVgprs, result.bySgprs, result.byLds, maxWaves});
    if (result.wavesPerSimd == maxWaves) {
        result.limit = OccupancyLimit::WaveSlots;
    } else if (result.wavesPerSimd == result.byVgprs) {
        result.limit = OccupancyLimit::Vgprs;
    } else if (result.wavesPerSimd == result.bySgprs) {
        result.limit = OccupancyLimit::Sgprs;
    } else {
        result.limit = OccupancyLimit::Lds;
    }
    return result;
}

}  // namespace amdgpu_isa
