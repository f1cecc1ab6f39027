// The waves-per-SIMD rule at the edges of the register and local-memory
// allocation blocks. Expectations are worked out by hand from the register
// files, granules, SGPR table, LDS sizes and wave slots of each generation.

#include "amdgpu_isa/occupancy.h"

#include <gtest/gtest.h>

#include <ostream>

namespace amdgpu_isa {
namespace {

struct Case {
    const char* processor;
    unsigned wave;
    unsigned vgprs;
    unsigned sgprs;
    unsigned lds;
    unsigned local;
    unsigned maxFlat;
    unsigned required;  // 0: none
    unsigned waves;
    const char* limit;
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.processor << " wave" << c.wave << " vgpr=" << c.vgprs << " sgpr=" << c.sgprs << " lds=" << c.lds
              << " local=" << c.local << " maxFlat=" << c.maxFlat << " required=" << c.required;
}

class WavesPerSimd : public ::testing::TestWithParam<Case> {};

TEST_P(WavesPerSimd, SmallestLimitAndItsName) {
    const Case& c = GetParam();
    std::optional<TargetLimits> limits = targetLimits(c.processor, c.wave);
    ASSERT_TRUE(limits.has_value());
    KernelUse kernel{c.vgprs, c.sgprs, c.lds, c.maxFlat, std::nullopt};
    if (c.required != 0) kernel.requiredWorkgroupSize = c.required;
    Occupancy occupancy = computeOccupancy(*limits, kernel, c.local);
    EXPECT_EQ(occupancy.wavesPerSimd, c.waves);
    EXPECT_STREQ(limitName(occupancy.limit), c.limit);
}

// gfx9: 256 VGPRs in blocks of 4, 10 waves; SGPRs 80/88/100; 64 KiB LDS per CU of 4 SIMDs.
INSTANTIATE_TEST_SUITE_P(Gfx9Vgprs, WavesPerSimd,
                         ::testing::Values(Case{"gfx900", 64, 3, 16, 0, 64, 256, 0, 10, "wave_slots"},
                                           Case{"gfx900", 64, 24, 16, 0, 64, 256, 0, 10, "wave_slots"},
                                           Case{"gfx900", 64, 25, 16, 0, 64, 256, 0, 9, "vgpr"},
                                           Case{"gfx900", 64, 28, 16, 0, 64, 256, 0, 9, "vgpr"},
                                           Case{"gfx900", 64, 29, 16, 0, 64, 256, 0, 8, "vgpr"},
                                           Case{"gfx906", 64, 64, 16, 0, 64, 256, 0, 4, "vgpr"},
                                           Case{"gfx906", 64, 65, 16, 0, 64, 256, 0, 3, "vgpr"},
                                           Case{"gfx900", 64, 84, 16, 0, 64, 256, 0, 3, "vgpr"},
                                           Case{"gfx900", 64, 85, 16, 0, 64, 256, 0, 2, "vgpr"},
                                           Case{"gfx900", 64, 128, 16, 0, 64, 256, 0, 2, "vgpr"},
                                           Case{"gfx900", 64, 129, 16, 0, 64, 256, 0, 1, "vgpr"},
                                           Case{"gfx908", 64, 256, 16, 0, 64, 256, 0, 1, "vgpr"}));

INSTANTIATE_TEST_SUITE_P(Gfx9Sgprs, WavesPerSimd,
                         ::testing::Values(Case{"gfx900", 64, 8, 80, 0, 64, 256, 0, 10, "wave_slots"},
                                           Case{"gfx900", 64, 8, 81, 0, 64, 256, 0, 9, "sgpr"},
                                           Case{"gfx900", 64, 8, 88, 0, 64, 256, 0, 9, "sgpr"},
                                           Case{"gfx900", 64, 8, 89, 0, 64, 256, 0, 8, "sgpr"},
                                           Case{"gfx900", 64, 8, 100, 0, 64, 256, 0, 8, "sgpr"},
                                           Case{"gfx900", 64, 8, 101, 0, 64, 256, 0, 7, "sgpr"},
                                           Case{"gfx803", 64, 8, 102, 0, 64, 256, 0, 7, "sgpr"},
                                           // VGPRs and SGPRs both give 8: VGPRs are named.
                                           Case{"gfx900", 64, 29, 100, 0, 64, 256, 0, 8, "vgpr"}));

INSTANTIATE_TEST_SUITE_P(
    Gfx9Lds, WavesPerSimd,
    ::testing::Values(Case{"gfx900", 64, 8, 16, 512, 64, 256, 0, 10, "wave_slots"},
                      Case{"gfx900", 64, 8, 16, 4096, 64, 256, 0, 4, "lds"},    // 16 groups of 1 wave on 4 SIMDs
                      Case{"gfx900", 64, 8, 16, 4096, 96, 256, 0, 8, "lds"},    // 96 work-items take 2 whole waves
                      Case{"gfx900", 64, 8, 16, 6554, 64, 256, 0, 2, "lds"},    // 6656 allocated: 9 groups
                      Case{"gfx900", 64, 8, 16, 8192, 64, 256, 0, 2, "lds"},    // 8 groups
                      Case{"gfx900", 64, 8, 16, 8193, 64, 256, 0, 1, "lds"},    // 8704 allocated: 7 groups
                      Case{"gfx900", 64, 8, 16, 16384, 64, 256, 0, 1, "lds"},   // 4 groups, one SIMD each
                      Case{"gfx900", 64, 8, 16, 65536, 64, 256, 0, 1, "lds"},   // one group still runs
                      Case{"gfx900", 64, 8, 16, 65537, 64, 256, 0, 0, "lds"},   // more than a group may have
                      Case{"gfx900", 64, 8, 16, 16384, 256, 256, 0, 4, "lds"},  // 4 groups of 4 waves
                      Case{"gfx900", 64, 8, 16, 4096, 256, 256, 0, 10, "wave_slots"},
                      Case{"gfx900", 64, 8, 16, 0, 128, 64, 0, 0, "workgroup_size"},  // compiled for 64 at most
                      Case{"gfx900", 64, 8, 16, 0, 64, 64, 0, 10, "wave_slots"},
                      Case{"gfx900", 64, 8, 16, 0, 32, 64, 64, 0, "workgroup_size"},  // requires exactly 64
                      Case{"gfx900", 64, 8, 16, 0, 64, 64, 64, 10, "wave_slots"}));

// gfx90a: one file of 512 VGPRs and AGPRs in blocks of 8, 8 waves.
INSTANTIATE_TEST_SUITE_P(Gfx90a, WavesPerSimd,
                         ::testing::Values(Case{"gfx90a", 64, 64, 16, 0, 64, 256, 0, 8, "wave_slots"},
                                           Case{"gfx90a", 64, 65, 16, 0, 64, 256, 0, 7, "vgpr"},
                                           Case{"gfx90a", 64, 72, 16, 0, 64, 256, 0, 7, "vgpr"},
                                           Case{"gfx90a", 64, 73, 16, 0, 64, 256, 0, 6, "vgpr"},
                                           Case{"gfx90a", 64, 512, 16, 0, 64, 256, 0, 1, "vgpr"},
                                           Case{"gfx90a", 64, 8, 88, 0, 64, 256, 0, 8, "wave_slots"},
                                           Case{"gfx90a", 64, 8, 101, 0, 64, 256, 0, 7, "sgpr"}));

// gfx10.1: 1024 (wave32) or 512 (wave64) VGPRs in blocks of 8 or 4, 20 waves;
// gfx10.3: blocks of 16 or 8, 16 waves. SGPRs never limit. 128 KiB LDS per WGP.
INSTANTIATE_TEST_SUITE_P(Gfx10, WavesPerSimd,
                         ::testing::Values(Case{"gfx1010", 32, 48, 106, 0, 64, 256, 0, 20, "wave_slots"},
                                           Case{"gfx1010", 32, 49, 106, 0, 64, 256, 0, 18, "vgpr"},
                                           Case{"gfx1010", 32, 56, 106, 0, 64, 256, 0, 18, "vgpr"},
                                           Case{"gfx1010", 32, 57, 106, 0, 64, 256, 0, 16, "vgpr"},
                                           Case{"gfx1012", 64, 24, 106, 0, 64, 256, 0, 20, "wave_slots"},
                                           Case{"gfx1012", 64, 25, 106, 0, 64, 256, 0, 18, "vgpr"},
                                           Case{"gfx1030", 32, 64, 106, 0, 64, 256, 0, 16, "wave_slots"},
                                           Case{"gfx1030", 32, 65, 106, 0, 64, 256, 0, 12, "vgpr"},
                                           Case{"gfx1030", 32, 80, 106, 0, 64, 256, 0, 12, "vgpr"},
                                           Case{"gfx1030", 32, 81, 106, 0, 64, 256, 0, 10, "vgpr"},
                                           Case{"gfx1036", 64, 80, 106, 0, 64, 256, 0, 6, "vgpr"},
                                           Case{"gfx1036", 64, 81, 106, 0, 64, 256, 0, 5, "vgpr"},
                                           Case{"gfx1030", 32, 8, 106, 16384, 64, 256, 0, 4,
                                                "lds"},  // 8 groups of 2 waves on 4 SIMDs
                                           Case{"gfx1030", 32, 8, 106, 32768, 64, 256, 0, 2, "lds"},
                                           Case{"gfx1030", 32, 8, 106, 65536, 64, 256, 0, 1, "lds"},
                                           Case{"gfx1030", 32, 8, 106, 16384, 256, 256, 0, 16, "wave_slots"}));

TEST(TargetLimits, GenerationsWithAndWithoutTables) {
    struct Lookup {
        const char* processor;
        unsigned wave;
        const char* family;  // nullptr: no table
        bool agprs;
    };
    const Lookup lookups[] = {
        {"gfx803", 64, "gfx8", false},     {"gfx900", 64, "gfx9", false},     {"gfx90c", 64, "gfx9", false},
        {"gfx908", 64, "gfx9", true},      {"gfx90a", 64, "gfx90a", true},    {"gfx1011", 32, "gfx10.1", false},
        {"gfx1031", 32, "gfx10.3", false}, {"gfx1036", 64, "gfx10.3", false}, {"gfx700", 64, nullptr, false},
        {"gfx601", 64, nullptr, false},    {"gfx1100", 32, nullptr, false},   {"gfx900", 32, nullptr, false},
    };
    for (const Lookup& lookup : lookups) {
        SCOPED_TRACE(std::string(lookup.processor) + " wave" + std::to_string(lookup.wave));
        std::optional<TargetLimits> limits = targetLimits(lookup.processor, lookup.wave);
        ASSERT_EQ(limits.has_value(), lookup.family != nullptr);
        if (limits) {
            EXPECT_STREQ(limits->family, lookup.family);
            EXPECT_EQ(limits->hasAgprs, lookup.agprs);
        }
    }
}

}  // namespace
}  // namespace amdgpu_isa
