// The one place that shapes every launch: scenarios fitted to the devices,
// --local against declared sizes, and each kernel's local size per scenario
// under its shape policy.

#include "kernelsweep/plan/fit_plan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kernelsweep {
namespace {

// Builds a Scenario whose Cache is a generated one of cacheItems Items (the CacheChoice's first
// field left empty), with 100 and 1000 passed as start and count. The later slice counts rest on
// that count of 1000. A plain scenario(name, 64) is an honourDeclared scenario without a ceiling.
Scenario scenario(const std::string& name, std::uint32_t local, std::uint32_t cacheItems = 12345,
                  ShapePolicy shape = ShapePolicy::honourDeclared, bool ceiling = false) {
    return Scenario{name, "", CacheChoice{std::nullopt, cacheItems}, 100, 1000, local, ceiling, shape};
}

// Kernel i declares declared[i] as its required work-group size, with 0 meaning nothing declared,
// and may take up to largestGroup. Kernels line up with the sweep's kernel names by position, so
// {0, 32} leaves A free and binds B to 32.
DeviceInfo device(std::size_t largestGroup, std::vector<std::uint64_t> declared) {
    DeviceInfo info;
    info.name = "gpu";
    info.maxWorkGroupSize = largestGroup;
    // At 64 bytes an Item, the 2097152 Items of the second test come to 134217728 bytes, which is
    // above this 67108864-byte limit.
    info.maxAllocBytes = std::uint64_t{1} << 26;  // 1 Mi Items of Cache
    for (std::uint64_t size : declared) {
        KernelFigures figures;
        figures.requiredWorkGroupSize = size;
        figures.maxWorkGroupSize = largestGroup;
        info.kernels.push_back(figures);
    }
    return info;
}

// The local size and refusal of kernel B's run in each scenario, A declaring nothing.
TEST(FitPlan, EachScenarioShapesItsLaunchesByItsPolicy) {
    // In each row, B's declared size and the device's limit go in. B's expected local size per
    // scenario and the refusal of its exact run come out.
    struct Case {
        const char* name;
        std::uint64_t declared;  // B's reqd_work_group_size
        std::size_t largest;     // the device's largest work-group
        // B's local size in: the exact 64, a plain 64, a ceiling of 256
        std::uint32_t exact, plain, ceiling;
        const char* refusal;  // B's exact run
    };
    // In "32 declared", the exact scenario keeps kernelcheck's 64 and is refused, while the plain
    // and ceiling scenarios take the declared 32. In "a device of 128", nothing is declared, so
    // only the ceiling of 256 is cut, to the device's 128.
    const Case cases[] = {
        {"nothing declared", 0, 1024, 64, 64, 256, ""},
        {"64 declared", 64, 1024, 64, 64, 64, ""},
        {"32 declared", 32, 1024, 64, 32, 32, "declares reqd_work_group_size(32): kernelcheck's launch of 64 is refused"},
        {"256 declared", 256, 1024, 64, 256, 256,
         "declares reqd_work_group_size(256): kernelcheck's launch of 64 is refused"},
        {"a device of 128", 0, 128, 64, 64, 128, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanLimits limits;
        // Kernel A declares nothing and kernel B declares the row's size, on one device with the
        // row's largest work-group.
        limits.devices = {device(c.largest, {0, c.declared})};
        // The order here fixes run.scenario: 0 is exact, 1 is plain and 2 is the ceiling. With two
        // kernels that makes six runs, one per kernel and scenario.
        const FittedPlan fitted =
            fitPlan({scenario("exact", 64, 12345, ShapePolicy::exact), scenario("plain", 64),
                     scenario("ceiling", 256, 12345, ShapePolicy::honourDeclared, true)},
                    {"A", "B"}, limits);
        ASSERT_EQ(fitted.error, "");
        ASSERT_EQ(fitted.plan.runs.size(), 6u);
        // This is indexed by run.scenario, so its order must follow the scenarios passed to
        // fitPlan.
        const std::uint32_t expected[] = {c.exact, c.plain, c.ceiling};
        for (const PlannedRun& run : fitted.plan.runs) {
            SCOPED_TRACE(run.kernel + " " + fitted.plan.scenarios[run.scenario].name);
            // A takes the scenario's own size, except that the ceiling is capped by the device:
            // min(256, 128) is 128 on the small device.
            const std::uint32_t aLocal = run.scenario == 2 ? std::min<std::uint32_t>(256, c.largest) : 64;
            EXPECT_EQ(run.local.size, run.kernel == "B" ? expected[run.scenario] : aLocal);
            // Only the honourDeclared runs of a B that declares a size count as declared by the
            // kernel. The exact run stays at 64 even when B declares 64.
            EXPECT_EQ(run.local.declaredByKernel, run.kernel == "B" && run.scenario > 0 && c.declared > 0);
            // Only B's exact run can be refused, and only in rows that carry a refusal text.
            const bool refused = run.kernel == "B" && run.scenario == 0 && *c.refusal != '\0';
            EXPECT_EQ(run.local.refusal, refused ? c.refusal : "");
            // Under the default limits, every run that is not refused fits in a single slice.
            EXPECT_EQ(run.sliceCount, refused ? 0u : 1u) << "a refused run sends nothing";
        }
        // runOfSlice maps each slice to its run, and the slice must launch at that run's local
        // size.
        for (std::size_t i = 0; i < fitted.plan.slices.size(); ++i)
            EXPECT_EQ(fitted.plan.slices[i].localSize, fitted.plan.runs[fitted.plan.runOfSlice[i]].local.size);
    }
}

TEST(FitPlan, WhatTheDevicesOrTheKernelsCannotTakeIsLeftOutOrRefused) {
    // Rows vary how scenarios are chosen, the --local asked for, the second scenario's Cache and
    // the number of passes. Every row runs on a device where B declares 32.
    struct Case {
        const char* name;
        ScenarioChoice choice;
        std::optional<std::uint32_t> local;
        std::uint32_t cacheItems;  // of the second scenario
        unsigned repeat;
        const char* error;  // the start of the one line; empty: the plan stands
        const char* notes;
    };
    // The same oversized Cache is only a note under the battery, which drops that scenario, but an
    // error when the scenario was named or given as a range. An asked --local of 128 against B's
    // declared 32 is an error even under the battery.
    const Case cases[] = {
        {"fits", ScenarioChoice::battery, std::nullopt, 12345, 1, "", ""},
        {"a battery Cache too large", ScenarioChoice::battery, std::nullopt, 2u << 20, 1, "",
         "note: scenario second left out: the generated Cache of 2097152 Items takes 134217728 bytes, more than "
         "device 0's largest allocation of 67108864 bytes\n"},
        {"a named scenario's Cache too large", ScenarioChoice::named, std::nullopt, 2u << 20, 1,
         "--scenario second: the generated Cache of 2097152 Items", ""},
        {"a range's Cache too large", ScenarioChoice::range, std::nullopt, 2u << 20, 1,
         "--cache-items: the generated Cache of 2097152 Items", ""},
        {"--local a kernel forbids", ScenarioChoice::battery, 128, 12345, 1,
         "--local: 128 is refused: kernel \"B\" declares reqd_work_group_size(32)", ""},
        // 1000 + 64000 items in slices of one work-group of 64, two kernels, 10000 passes: (16 + 1000) * 2 * 10000.
        {"too many slices", ScenarioChoice::battery, std::nullopt, 12345, 10000,
         "--repeat: 10000 passes make 20320000 slices", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanLimits limits;
        limits.devices = {device(1024, {0, 32})};
        limits.choice = c.choice;
        limits.localAsked = c.local;
        limits.repeat = c.repeat;
        // With sliceItems at 1, each slice comes to one work-group, which is what the
        // too-many-slices count assumes.
        limits.sliceItems = 1;
        // The build variant given here must reappear on every planned run.
        limits.build = BuildVariant::amdPrelude;
        Scenario second = scenario("second", 64, c.cacheItems);
        // Only the too-many-slices row (repeat 10000) gets 64000 items. The other rows keep 300,
        // so the slice limit is passed only in that row.
        second.count = c.repeat > 1 ? 64000 : 300;
        const FittedPlan fitted = fitPlan({scenario("first", 64), second}, {"A", "B"}, limits);
        // rfind(prefix, 0) is 0 when the error starts with the expected text. An empty expected
        // text always matches, so the next line separates a plan that stands from one that failed.
        EXPECT_EQ(fitted.error.rfind(c.error, 0), 0u) << fitted.error;
        EXPECT_EQ(fitted.error.empty(), *c.error == '\0') << fitted.error;
        EXPECT_EQ(fitted.notes, c.notes);
        if (fitted.error.empty()) {
            // A note means one of the two scenarios was left out.
            EXPECT_EQ(fitted.plan.scenarios.size(), *c.notes == '\0' ? 2u : 1u);
            for (const PlannedRun& run : fitted.plan.runs)
                EXPECT_EQ(run.build, BuildVariant::amdPrelude) << "every run built as the devices' program was";
        } else
            EXPECT_TRUE(fitted.plan.runs.empty());
    }
}

// A non-uniform scenario runs only where every device allows a smaller last
// work-group and the program is OpenCL C 2.0; elsewhere the battery says it was
// not checked, and naming it alone is an error. Its slices ask for exact
// global sizes, the other scenario's do not.
TEST(FitPlan, NonUniformLaunchesRunWhereDevicesAndBuildAllowThemAndAreNamedWhereNot) {
    // devicesAllow holds one flag per device, in device order.
    struct Case {
        const char* name;
        std::vector<bool> devicesAllow;
        bool openclC2;
        ScenarioChoice choice;
        const char* error;
        const char* notes;
    };
    // If one device of two lacks non-uniform work-groups, the scenario is dropped for every
    // device, just as it is for a build below OpenCL C 2.0. Naming the scenario on such a device
    // turns the note into an error.
    const Case cases[] = {
        {"every device allows them", {true, true}, true, ScenarioChoice::battery, "", ""},
        {"one device of two lacks them", {true, false}, true, ScenarioChoice::battery, "",
         "note: non-uniform launches not checked: device 1 has no non-uniform work-groups (scenario uneven left "
         "out)\n"},
        {"OpenCL C 1.2", {true}, false, ScenarioChoice::battery, "",
         "note: non-uniform launches not checked: the build options ask for OpenCL C below 2.0 (scenario uneven "
         "left out)\n"},
        {"named on a device without them", {false}, true, ScenarioChoice::named,
         "--scenario uneven: device 0 has no non-uniform work-groups", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanLimits limits;
        for (std::size_t d = 0; d < c.devicesAllow.size(); ++d) {
            limits.devices.push_back(device(1024, {0}));
            // This index is the one the note names, as in "device 1".
            limits.devices.back().index = static_cast<unsigned>(d);
            limits.devices.back().nonUniformWorkGroups = c.devicesAllow[d];
        }
        limits.choice = c.choice;
        limits.openclC2 = c.openclC2;
        Scenario uneven = scenario("uneven", 64);
        uneven.nonUniform = true;
        // Only kernel A runs, and it declares nothing, so the scenarios' shapes alone decide the
        // slices.
        const FittedPlan fitted = fitPlan({scenario("whole", 64), uneven}, {"A"}, limits);
        EXPECT_EQ(fitted.error, c.error);
        EXPECT_EQ(fitted.notes, c.notes);
        if (!fitted.error.empty()) continue;
        // No note means uneven was kept, giving two scenarios.
        const bool runs = *c.notes == '\0';
        ASSERT_EQ(fitted.plan.scenarios.size(), runs ? 2u : 1u);
        ASSERT_EQ(fitted.plan.slices.size(), fitted.plan.runOfSlice.size());
        std::size_t exact = 0;
        for (std::size_t i = 0; i < fitted.plan.slices.size(); ++i) {
            // Each slice leads to its run through runOfSlice, and from the run to its scenario.
            const Scenario& of = fitted.plan.scenarios[fitted.plan.runs[fitted.plan.runOfSlice[i]].scenario];
            EXPECT_EQ(fitted.plan.slices[i].exactGlobalSize, of.nonUniform) << of.name;
            exact += fitted.plan.slices[i].exactGlobalSize;
        }
        // When uneven runs, it must actually produce exact-global slices. When it is left out, no
        // slice may ask for them.
        EXPECT_EQ(exact > 0, runs);
    }
}

// The second macro set's runs come after every other run, for its kernels
// alone, over the same scenarios at the same shapes, with host ranges of
// their own; the first set's runs name the first set.
TEST(FitPlan, TheSecondMacroSetsRunsFollowTheOthers) {
    PlanLimits limits;
    limits.devices = {device(1024, {0, 32})};
    // Slices of 256 items cut the 1000 items into ceil(1000 / 256) = 4 slices per run.
    limits.sliceItems = 256;
    limits.build = BuildVariant::amdPrelude;
    limits.macros = "gfx900";
    limits.secondMacros = "gfx1030";
    // Only B is built again with the second macros, so the second set adds just two runs: B in
    // each scenario.
    limits.secondKernels = {"B"};
    // The second scenario asks for 128. A takes 128, but B's declared 32 wins, as the expected "B
    // second gfx900 32" shows.
    const FittedPlan fitted = fitPlan({scenario("first", 64), scenario("second", 128)}, {"A", "B"}, limits);
    ASSERT_TRUE(fitted.error.empty()) << fitted.error;
    const SweepPlan& plan = fitted.plan;
    std::vector<std::string> runs;
    for (const PlannedRun& run : plan.runs) {
        runs.push_back(run.kernel + " " + plan.scenarios[run.scenario].name + " " + run.macros + " " +
                       std::to_string(run.local.size) + " " + std::to_string(run.sliceCount));
        // kernelIndex is the kernel's position in {"A", "B"}, so B keeps 1 in the second set too.
        EXPECT_EQ(run.kernelIndex, run.kernel == "A" ? 0u : 1u) << "its place among the sweep's kernels, in either set";
    }
    // 1000 items in slices of 256 (B's declared 32 divides them): 4 slices per run.
    const std::vector<std::string> expected = {"A first gfx900 64 4",   "B first gfx900 32 4",  "A second gfx900 128 4",
                                               "B second gfx900 32 4",  "B first gfx1030 32 4", "B second gfx1030 32 4"};
    EXPECT_EQ(runs, expected);
    // Six runs of four slices each.
    ASSERT_EQ(plan.slices.size(), 24u);
    // Starting at slices.size() means no second-set slice has been seen yet.
    std::size_t firstOfSecond = plan.slices.size();
    for (std::size_t i = 0; i < plan.slices.size(); ++i) {
        const PlannedRun& run = plan.runs[plan.runOfSlice[i]];
        // The first gfx1030 slice fixes the boundary; every later slice must belong to the second
        // set.
        if (run.macros == "gfx1030" && firstOfSecond == plan.slices.size()) firstOfSecond = i;
        if (i >= firstOfSecond) {
            EXPECT_EQ(run.macros, "gfx1030") << "slice " << i;
        }
        EXPECT_EQ(plan.slices[i].kernel, run.kernel);
        // hostRangeOfSlice maps each slice to the host range that covers exactly its items.
        const HostRange& range = plan.hostRanges[plan.hostRangeOfSlice[i]];
        EXPECT_EQ(range.start, plan.slices[i].start);
        EXPECT_EQ(range.count, plan.slices[i].count);
        // The two scenarios share the host's ranges within a set (the same items in the same slices).
        if (i >= firstOfSecond) {
            // Indices 0 to 3 are the first set's four ranges, so the second set's slices must
            // point at 4 or beyond.
            EXPECT_GE(plan.hostRangeOfSlice[i], 4u) << "a host range of the second set's own";
        } else {
            EXPECT_LT(plan.hostRangeOfSlice[i], 4u);
        }
    }
    // Four first-set runs of four slices each come before the boundary, which puts it at 16.
    EXPECT_EQ(firstOfSecond, 16u);
    // Four ranges per set, eight in all.
    EXPECT_EQ(plan.hostRanges.size(), 8u);
}

TEST(FitPlan, KernelchecksLaunchIsTheBatterysOnlyExactScenario) {
    CommandLine options;
    // --local 32 is set only to show that the exact scenario ignores it.
    options.localSize = 32;
    const std::vector<Scenario> battery = planScenarios(options);
    ASSERT_FALSE(battery.empty());
    EXPECT_EQ(battery.front().name, "kernelcheck-launch");
    EXPECT_EQ(battery.front().shape, ShapePolicy::exact);
    EXPECT_EQ(battery.front().localSize, 64u) << "whatever --local says";
    // Every battery scenario after the first follows a kernel's declared size.
    for (std::size_t s = 1; s < battery.size(); ++s)
        EXPECT_EQ(battery[s].shape, ShapePolicy::honourDeclared) << battery[s].name;
}

}  // namespace
}  // namespace kernelsweep
