// The --isa page: waves per SIMD against VGPRs as steps, the next step named
// beside the kernel's own count, and a row per target and kernel.

#include "kernelsweep/isa/isa_page.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

namespace kernelsweep {
namespace {

// Reads a step chart at a VGPR count: the steps run by rising x, so the last step starting at or
// below vgprs gives the waves, and a count below the first step gives 0.
unsigned wavesAt(const std::vector<Step>& steps, unsigned vgprs) {
    unsigned waves = 0;
    for (const Step& step : steps)
        if (step.x <= vgprs) waves = step.y;
    return waves;
}

struct Case {
    const char* target;
    unsigned wave;
    unsigned vgprs;
    unsigned waves;    // at vgprs
    const char* next;  // nextWaveText
};

class VgprSteps : public ::testing::TestWithParam<Case> {};

// The figures the project's occupancy tables give (README, "Reading it for these kernels").
TEST_P(VgprSteps, FollowTheOccupancyAndNameTheNextStep) {
    const Case& c = GetParam();
    // An unknown target or wave size leaves the optional empty; the ASSERT ends the case before it
    // is dereferenced on the next lines.
    const std::optional<amdgpu_isa::TargetLimits> limits = amdgpu_isa::targetLimits(c.target, c.wave);
    ASSERT_TRUE(limits);
    amdgpu_isa::KernelUse use;
    // Only the SGPR count is set; every other field keeps KernelUse's defaults.
    use.sgprs = 18;
    const std::vector<Step> steps = vgprSteps(*limits, use, 64, 256);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front().x, 1u);
    // Each later step starts at more VGPRs and holds fewer waves, so neighbouring steps never
    // repeat a wave count; with the first step at 1, every count from 1 up falls in some step.
    for (std::size_t i = 1; i < steps.size(); ++i) {
        EXPECT_LT(steps[i].y, steps[i - 1].y) << "fewer waves as VGPRs grow, one step per change";
        EXPECT_GT(steps[i].x, steps[i - 1].x);
    }
    EXPECT_EQ(wavesAt(steps, c.vgprs), c.waves);
    // The text names the nearest step below that holds more waves: gfx1030 at 73 VGPRs holds 12,
    // and the step at ≤ 64 holds 16, hence "4 more waves"; at 85 it holds 10 against 12 at ≤ 80,
    // hence "2 more".
    EXPECT_EQ(nextWaveText(steps, c.vgprs), c.next);
}

INSTANTIATE_TEST_SUITE_P(Targets, VgprSteps,
                         ::testing::Values(Case{"gfx900", 64, 73, 3, "one more wave at \u2264 64 VGPRs"},
                                           Case{"gfx900", 64, 64, 4, "one more wave at \u2264 48 VGPRs"},
                                           Case{"gfx1030", 32, 73, 12, "4 more waves at \u2264 64 VGPRs"},
                                           Case{"gfx1030", 32, 85, 10, "2 more waves at \u2264 80 VGPRs"},
                                           Case{"gfx900", 64, 20, 10, "no more waves from fewer VGPRs"}));

TEST(VgprStepsHeldByLocalMemory, FewerVgprsBuyNothing) {
    // 40 KiB of local memory per work-group of 64: one work-group per CU whatever the VGPRs.
    const std::optional<amdgpu_isa::TargetLimits> limits = amdgpu_isa::targetLimits("gfx900", 64);
    ASSERT_TRUE(limits);
    amdgpu_isa::KernelUse use;
    use.ldsBytes = 40 * 1024;
    const std::vector<Step> steps = vgprSteps(*limits, use, 64, 256);
    // No step at or below 73 VGPRs holds more waves, so the text reports that fewer VGPRs gain
    // nothing.
    EXPECT_EQ(nextWaveText(steps, 73), "no more waves from fewer VGPRs");
}

TEST(IsaPage, OneChartPerRowWithItsMark) {
    const nlohmann::json rows = nlohmann::json::parse(R"([
        {"target": "gfx900", "kernel": "Init<1>", "wavefront_size": 64, "vgpr_count": 73, "sgpr_count": 18,
         "lds_bytes": 0, "max_flat_workgroup_size": 256, "required_workgroup_size": null, "local_size": 64,
         "waves_per_simd": 3},
        {"target": "gfx700", "kernel": "Init2", "wavefront_size": 64, "vgpr_count": 80, "sgpr_count": 27,
         "lds_bytes": 0, "max_flat_workgroup_size": 256, "required_workgroup_size": null, "local_size": 64,
         "waves_per_simd": null}])");
    // The last argument switches the page to its error form, as the heading check at the end
    // shows; kernel names go through HTML escaping, so Init<1> appears as Init&lt;1&gt;.
    const std::string page = isaPage(rows, "kernels.cl", "-cl-std=CL2.0", false);
    EXPECT_NE(page.find("<p class=\"next-wave\">Init&lt;1&gt;: 73 VGPRs, 3 waves per SIMD; one more wave at \u2264 64 "
                        "VGPRs</p>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"step-chart\""), std::string::npos);
    EXPECT_NE(page.find(">VGPRs per work-item</text>"), std::string::npos);
    EXPECT_NE(page.find(">waves per SIMD</text>"), std::string::npos);
    // The gfx900 row's 73 VGPRs fall in the step drawn from 65 with value 3, which matches its
    // waves_per_simd.
    EXPECT_NE(page.find("<g class=\"step\" data-from=\"65\" data-value=\"3\">"), std::string::npos);
    // The gfx700 row has no occupancy table behind it and gets this note instead.
    EXPECT_NE(page.find("No occupancy table for this target's generation."), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(isaPage(rows, "kernels.cl", "", true).find(": ERROR</h1>"), std::string::npos);
}

}  // namespace
}  // namespace kernelsweep
