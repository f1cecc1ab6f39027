// The battery's scenarios, the one-range plan, and how runs are cut into slices.

#include "kernelsweep/plan/run_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cachegen/epoch_cache.h"
#include "kernelsweep/plan/scenarios.h"

namespace kernelsweep {
namespace {

// Prepends "kernelsweep" as the program name, parses, and records a non-fatal failure showing the
// parser's text unless the outcome is a run; the options come back either way, so a test keeps
// going after a bad parse.
CommandLine parsed(std::vector<std::string> args) {
    args.insert(args.begin(), "kernelsweep");
    std::vector<const char*> argv;
    // The pointers point into the strings in args, so they stay valid only while args is
    // unchanged; that is why the program name is inserted before this loop.
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    ParsedCommandLine result = parseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(result.outcome, ParseOutcome::run) << result.text;
    return result.options;
}

TEST(Battery, CoversTheLaunchesKernelcheckCannotSee) {
    // With no options the battery holds nine scenarios, checked here by position, so reordering
    // planScenarios' list breaks every index below.
    const std::vector<Scenario> battery = planScenarios(parsed({}));
    ASSERT_EQ(battery.size(), 9u);

    const Scenario& launch = battery[0];
    // cache.epoch is an optional: EXPECT_FALSE passes only when it is empty, meaning a Cache given
    // by Item count rather than by epoch.
    EXPECT_FALSE(launch.cache.epoch);
    EXPECT_EQ(launch.cache.items, 12345u);
    EXPECT_EQ(launch.start, 0u);
    EXPECT_EQ(launch.count, 64u);
    EXPECT_EQ(launch.localSize, 64u);

    const Scenario& across = battery[1];
    EXPECT_EQ(across.cache.items, 12345u);
    // 10265 + 4161 = 14426, which ends past the 12345 Items; 4161 = 65 × 64 + 1, so with groups of
    // 64 the last work-group holds one item.
    EXPECT_EQ(across.start, 10265u);
    EXPECT_EQ(across.count, 4161u);
    EXPECT_LT(across.start, across.cache.items) << "items on both sides of the Cache's Item count";
    EXPECT_GT(across.start + across.count, across.cache.items);
    EXPECT_GT(across.count, 4096u);
    EXPECT_NE(across.count % across.localSize, 0u) << "a partial last work-group";

    const Scenario& epoch = battery[2];
    // Comparing the optional with 0u passes only when it is engaged and holds 0.
    EXPECT_EQ(epoch.cache.epoch, 0u);
    EXPECT_EQ(epoch.cache.items, 262139u);
    // The range's start is therefore 16777186 − 1024 = 16776162.
    EXPECT_EQ(epoch.start + epoch.count, 16777186u) << "the last items of epoch 0's dataset";
    EXPECT_EQ(epoch.count, 1024u);

    const Scenario& large = battery[3];
    EXPECT_FALSE(large.cache.epoch);
    EXPECT_GT(large.cache.items, 262139u) << "wider Item indices than epoch 0's";
    EXPECT_LT(large.start, large.cache.items);
    EXPECT_GT(large.start + large.count, large.cache.items);

    const Scenario& small = battery[4];
    EXPECT_FALSE(small.cache.epoch);
    EXPECT_LT(small.cache.items, 600u) << "fewer Items than a modulo shortcut may assume";
    EXPECT_EQ(small.start, 0u) << "only the Cache's size differs from kernelcheck's launch";
    EXPECT_EQ(small.count % small.localSize, 0u) << "whole work-groups";
    EXPECT_GT(small.count, 2 * small.cache.items) << "seed Items wrap more than once";

    const Scenario& past24 = battery[5];
    EXPECT_EQ(past24.cache.epoch, 1u) << "the first epoch whose dataset crosses 2^24";
    EXPECT_LT(past24.start, 1u << 24);
    EXPECT_GT(past24.start + past24.count, 1u << 24) << "items on both sides of 2^24";
    // The range has to cross 2^24 and still lie within epoch 1's dataset.
    EXPECT_LE(past24.start + past24.count, cachegen::epochDatasetItems(1));

    const Scenario& top = battery[6];
    EXPECT_FALSE(top.cache.epoch);
    // The sum is taken in 64 bits; in 32 bits it would wrap to 0.
    EXPECT_EQ(std::uint64_t{top.start} + top.count, std::uint64_t{1} << 32)
        << "startIndex + itemsToDerive is 2^32: the range ends at the last item a uint reaches";
    EXPECT_GE(top.start, 1u << 31) << "every index negative as an int";
    EXPECT_NE(top.count % top.localSize, 0u) << "spare work-items whose indices pass 2^32";
    EXPECT_LE(top.count, 1024u) << "a short range: the host derives it for every kernel";

    const Scenario& wide = battery[7];
    EXPECT_EQ(wide.localSize, 256u);
    EXPECT_TRUE(wide.localUpToLimit) << "a device with smaller work-groups runs it at its largest";
    // The count must exceed 65536 and still fit one slice of kSliceItems.
    EXPECT_GT(wide.count, 1u << 16) << "one launch of more than 2^16 items";
    EXPECT_LE(wide.count, kSliceItems) << "one slice, so one launch where memory allows";
    EXPECT_NE(wide.count % wide.localSize, 0u) << "a partial last work-group";
    EXPECT_GT(wide.start, 0u);
    // The start lies in 1 through localSize.
    EXPECT_LE(wide.start, wide.localSize) << "result[startIndex + i] stays within the range and its guard";

    const Scenario& uneven = battery[8];
    EXPECT_TRUE(uneven.nonUniform);
    // The across-cache-end figures give this: 4161 % 64 = 1.
    EXPECT_EQ(uneven.count % uneven.localSize, 1u) << "a last work-group of one work-item";
    EXPECT_EQ(uneven.start, across.start) << "across-cache-end's range: its host items serve both";
    EXPECT_EQ(uneven.count, across.count);
    // The loop stops before the last scenario, so it checks that every scenario but the uneven one
    // is launched in whole work-groups.
    for (std::size_t i = 0; i + 1 < battery.size(); ++i)
        EXPECT_FALSE(battery[i].nonUniform) << battery[i].name << ": launched in whole work-groups";
}

TEST(Battery, LocalSizeChangesAllButKernelchecksLaunch) {
    // --local 96 moves every scenario except the first (kernelcheck's launch, kept at 64) and
    // wide-launch, which keeps 256.
    const std::vector<Scenario> battery = planScenarios(parsed({"--local", "96"}));
    ASSERT_EQ(battery.size(), 9u);
    EXPECT_EQ(battery[0].localSize, 64u);
    for (std::size_t i = 1; i < battery.size(); ++i)
        EXPECT_EQ(battery[i].localSize, battery[i].name == "wide-launch" ? 256u : 96u) << battery[i].name;
}

TEST(Battery, ScenariosNamedRunAloneInTheBatterysOrderWithEveryOtherOption) {
    const std::vector<Scenario> whole = planScenarios(parsed({"--local", "32"}));
    // wide-launch is named twice and before across-cache-end. The plan keeps one copy and the
    // battery's order, and --local between the --scenario flags still applies to all of them.
    const std::vector<Scenario> chosen = planScenarios(parsed(
        {"--scenario", "wide-launch", "--local", "32", "--scenario", "across-cache-end", "--scenario", "wide-launch"}));
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0].name, "across-cache-end");
    EXPECT_EQ(chosen[1].name, "wide-launch");
    for (const Scenario& scenario : chosen) {
        // Each chosen scenario is matched by name against the whole battery run with the same
        // --local, so running a scenario alone must not change its cache, range or local size.
        const auto same = std::find_if(whole.begin(), whole.end(),
                                       [&](const Scenario& other) { return other.name == scenario.name; });
        ASSERT_NE(same, whole.end());
        EXPECT_EQ(scenario.cache.items, same->cache.items) << scenario.name;
        EXPECT_EQ(scenario.start, same->start) << scenario.name;
        EXPECT_EQ(scenario.count, same->count) << scenario.name;
        EXPECT_EQ(scenario.localSize, same->localSize) << scenario.name;
        EXPECT_EQ(scenario.localUpToLimit, same->localUpToLimit) << scenario.name;
    }
    // across-cache-end takes --local 32; wide-launch stays at 256, as the test above shows.
    EXPECT_EQ(chosen[0].localSize, 32u);
}

// One localSizeFor case: the scenario's local size and ceiling flag, the kernel's declared size (0
// here for none) and the device limit, then the expected size and whether it came from the kernel.
struct LocalChoice {
    std::uint32_t scenarioLocal;
    bool upToLimit;
    std::uint64_t declared, limit;
    std::uint32_t size;
    bool declaredByKernel;
};

class RunLocal : public ::testing::TestWithParam<LocalChoice> {};

TEST_P(RunLocal, DeclaredSizeFirstThenTheCeilingThenTheScenarios) {
    const LocalChoice& c = GetParam();
    // Only the local size and its ceiling flag vary between cases; the Cache and the 1000-item
    // range are the same for all.
    Scenario scenario{"s", "", CacheChoice{std::nullopt, 12345}, 0, 1000, c.scenarioLocal, c.upToLimit};
    const RunLocalSize got = localSizeFor(scenario, c.declared, c.limit);
    EXPECT_EQ(got.size, c.size);
    EXPECT_EQ(got.declaredByKernel, c.declaredByKernel);
}

// The cases in order: 64 kept as is. 256 as a ceiling under a limit of 1024 stays 256; under 128
// it drops to 128; a limit of 0 leaves it at 256. Without the ceiling flag, 96 ignores a limit of
// 32. A declared size wins over both the scenario and the limit: 64, or 32 even when the scenario
// asks 64.
INSTANTIATE_TEST_SUITE_P(
    Kernels, RunLocal,
    ::testing::Values(LocalChoice{64, false, 0, 1024, 64, false}, LocalChoice{256, true, 0, 1024, 256, false},
                      LocalChoice{256, true, 0, 128, 128, false}, LocalChoice{256, true, 0, 0, 256, false},
                      LocalChoice{96, false, 0, 32, 96, false}, LocalChoice{256, true, 64, 1024, 64, true},
                      LocalChoice{64, false, 32, 1024, 32, true}));

// One single-range case: the arguments, then the expected epoch, Cache Item count, start, count
// and local size.
struct OneRange {
    std::vector<std::string> args;
    std::optional<std::uint32_t> epoch;
    std::uint32_t cacheItems, start, count, local;
};

class OneRangePlan : public ::testing::TestWithParam<OneRange> {};

TEST_P(OneRangePlan, RunsTheChosenCacheAndRange) {
    const OneRange& c = GetParam();
    // Any of these range options replaces the nine-scenario battery with one scenario.
    const std::vector<Scenario> plan = planScenarios(parsed(c.args));
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].cache.epoch, c.epoch);
    EXPECT_EQ(plan[0].cache.items, c.cacheItems);
    EXPECT_EQ(plan[0].start, c.start);
    EXPECT_EQ(plan[0].count, c.count);
    EXPECT_EQ(plan[0].localSize, c.local);
}

// The defaults are a Cache of 12345 Items, start 0, 4096 items and groups of 64. --epoch takes the
// Item count from the epoch: 262139 for 0 and 264179 for 1.
INSTANTIATE_TEST_SUITE_P(
    Options, OneRangePlan,
    ::testing::Values(OneRange{{"--start", "7"}, std::nullopt, 12345, 7, 4096, 64},
                      OneRange{{"--count", "5", "--local", "32"}, std::nullopt, 12345, 0, 5, 32},
                      OneRange{{"--cache-items", "1000"}, std::nullopt, 1000, 0, 4096, 64},
                      OneRange{{"--epoch", "0"}, 0u, 262139, 0, 4096, 64},
                      OneRange{{"--epoch", "1", "--start", "100", "--count", "9"}, 1u, 264179, 100, 9, 64}));

class SanitizePlan : public ::testing::TestWithParam<OneRange> {};

// sanitizeScenario returns one Scenario, not a list, for the --sanitize defaults combined with the
// case's options.
TEST_P(SanitizePlan, OneScenarioEndingPastTheCachesEndByDefault) {
    const OneRange& c = GetParam();
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "--sanitize");
    const Scenario scenario = sanitizeScenario(parsed(args));
    EXPECT_EQ(scenario.cache.epoch, c.epoch);
    EXPECT_EQ(scenario.cache.items, c.cacheItems);
    EXPECT_EQ(scenario.start, c.start);
    EXPECT_EQ(scenario.count, c.count);
    EXPECT_EQ(scenario.localSize, c.local);
}

// By default: three work-groups of 64, the last one partial, a start above 0
// and the Cache's Item count inside the range, whatever the Cache.
INSTANTIATE_TEST_SUITE_P(Options, SanitizePlan,
                         ::testing::Values(OneRange{{}, std::nullopt, 12345, 12300, 150, 64},
                                           OneRange{{"--cache-items", "1000"}, std::nullopt, 1000, 955, 150, 64},
                                           OneRange{{"--cache-items", "20"}, std::nullopt, 20, 0, 150, 64},
                                           OneRange{{"--epoch", "0", "--local", "32"}, 0u, 262139, 262094, 150, 32},
                                           OneRange{{"--start", "7"}, std::nullopt, 12345, 7, 150, 64},
                                           OneRange{
                                               {"--start", "0", "--count", "64"}, std::nullopt, 12345, 0, 64, 64}));

// --sanitize's runs: by default the three work-groups of 64 without the
// uninitialized-value checks and one partly filled work-group of 256 (a
// ceiling: the kernel's largest when smaller) with them; a launch of the
// user's alone, with the checks when it is one work-group.
TEST(SanitizePlan, TheBatterysLocalSizesByDefaultAndTheChecksOnOneWorkGroup) {
    // One sanitize scenario's expected range, local size, ceiling flag and whether the
    // uninitialized-value checks are on.
    struct Expected {
        std::uint32_t start, count, local;
        bool ceiling, checks;
    };
    struct Case {
        std::vector<std::string> args;
        std::vector<Expected> scenarios;
    };
    // The checks are on only when the range fits one work-group. 150 items at 64, or 70 at 64,
    // span two or more groups, so no checks; 64 at 64 and 100 at 128 are one group each. The
    // default's second scenario, 72 items under a ceiling of 256, is one group as well.
    const Case cases[] = {
        {{}, {{12300, 150, 64, false, false}, {12300, 72, 256, true, true}}},
        {{"--count", "70"}, {{12300, 70, 64, false, false}}},
        {{"--count", "64"}, {{12300, 64, 64, false, true}}},
        {{"--local", "128", "--count", "100"}, {{12300, 100, 128, false, true}}},
        {{"--local", "32"}, {{12300, 150, 32, false, false}}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "--sanitize");
        // The trace puts the case's arguments into any failure message, since the cases share one
        // test body.
        SCOPED_TRACE(::testing::PrintToString(args));
        // Any user option yields only the one launch; the default yields two.
        const std::vector<SimulatedScenario> scenarios = sanitizeScenarios(parsed(args));
        ASSERT_EQ(scenarios.size(), c.scenarios.size());
        for (std::size_t i = 0; i < scenarios.size(); ++i) {
            const Scenario& got = scenarios[i].scenario;
            EXPECT_EQ(got.cache.items, 12345u);
            EXPECT_EQ(got.start, c.scenarios[i].start);
            EXPECT_EQ(got.count, c.scenarios[i].count);
            EXPECT_EQ(got.localSize, c.scenarios[i].local);
            EXPECT_EQ(got.localUpToLimit, c.scenarios[i].ceiling);
            EXPECT_EQ(scenarios[i].uninitializedChecks, c.scenarios[i].checks);
        }
    }
}

// A Scenario over a Cache of 12345 Items with no epoch; localUpToLimit is left unset, so it is
// value-initialized.
Scenario rangeOf(std::uint32_t start, std::uint32_t count, std::uint32_t local) {
    return Scenario{"range", "", CacheChoice{std::nullopt, 12345}, start, count, local};
}

// A slicing case: the range, its local size, the slice size asked for, and the expected number of
// slices.
struct Slicing {
    std::uint32_t start, count, local, sliceItems;
    std::size_t slices;
};

class Slices : public ::testing::TestWithParam<Slicing> {};

TEST_P(Slices, CoverTheRangeInWholeWorkGroups) {
    const Slicing& c = GetParam();
    // One scenario, one kernel and one pass, so the plan has one run and every slice belongs to
    // run 0.
    const SweepPlan plan = planSweep({rangeOf(c.start, c.count, c.local)}, {"K"}, 1, c.sliceItems);
    ASSERT_EQ(plan.runs.size(), 1u);
    ASSERT_EQ(plan.slices.size(), c.slices);
    EXPECT_EQ(plan.runs[0].sliceCount, c.slices);
    // next is 64-bit so that a range ending at 2^32 can be summed without wrapping.
    std::uint64_t next = c.start;
    for (std::size_t i = 0; i < plan.slices.size(); ++i) {
        const SliceRequest& part = plan.slices[i];
        EXPECT_EQ(part.start, next) << "slice " << i;
        EXPECT_GE(part.count, 1u);
        // Only the last slice may hold a partial work-group; every earlier slice is whole groups.
        if (i + 1 < plan.slices.size()) {
            EXPECT_EQ(part.count % c.local, 0u) << "slice " << i;
        }
        EXPECT_EQ(part.localSize, c.local);
        EXPECT_EQ(plan.runOfSlice[i], 0u);
        next += part.count;
    }
    EXPECT_EQ(next, std::uint64_t{c.start} + c.count);
    EXPECT_EQ(plannedItems(plan), c.count);
    // Passing 3 and 5 as countSlices' two middle arguments must multiply the one-kernel, one-pass
    // slice count by 15.
    EXPECT_EQ(countSlices({rangeOf(c.start, c.count, c.local)}, 3, 5, c.sliceItems), 15u * c.slices);
}

// Worked cases. 2^20 items fit one slice of 2^20, and one more item needs a second slice. A slice
// of 100 at groups of 48 rounds down to 96: ten slices make 960, and the last 40 items make an
// eleventh. A slice of 3 rises to one group of 64, which holds all 10 items. 255 items in slices
// of 64 give 64, 64, 64 and 63, ending at item 0xFFFFFFFE.
INSTANTIATE_TEST_SUITE_P(Ranges, Slices,
                         ::testing::Values(Slicing{0, 64, 64, 1u << 20, 1}, Slicing{5, 1u << 20, 64, 1u << 20, 1},
                                           Slicing{5, (1u << 20) + 1, 64, 1u << 20, 2},
                                           Slicing{0, 1000, 48, 100, 11},  // 96 per slice: whole groups of 48
                                           Slicing{0, 10, 64, 3, 1},       // at least one work-group per slice
                                           // The whole index space: 4096 slices ending at item 2^32 - 1.
                                           Slicing{0, 0xFFFFFFFFu, 256, 1u << 20, 4096},
                                           Slicing{0xFFFFFF00u, 0xFF, 64, 64, 4}));

TEST(SweepPlan, SliceMajorEveryPassAndKernelOfASliceTogether) {
    // Scenario 1 takes two slices of 128 and 72 items; scenario 0 one of 10.
    const SweepPlan plan = planSweep({rangeOf(0, 10, 64), rangeOf(100, 200, 64)}, {"A", "B"}, 2, 128);
    // Two scenarios × two passes × two kernels make eight runs. Index i is scenario i/4, pass
    // (i/2) % 2 and kernel i % 2, so kernels vary fastest.
    ASSERT_EQ(plan.runs.size(), 8u);
    for (std::size_t i = 0; i < plan.runs.size(); ++i) {
        EXPECT_EQ(plan.runs[i].scenario, i / 4) << i;
        EXPECT_EQ(plan.runs[i].pass, (i / 2) % 2) << i;
        EXPECT_EQ(plan.runs[i].kernel, i % 2 == 0 ? "A" : "B") << i;
        EXPECT_EQ(plan.runs[i].sliceCount, i < 4 ? 1u : 2u) << i;
    }
    struct Expected {
        std::size_t run;
        std::uint32_t start, count;
        std::size_t hostRange;
        bool warmUp;
    };
    // For scenario 1 the plan emits the first slice for every pass and kernel before any run's
    // second slice. Only pass 0's first slice of each run is a warm-up.
    const Expected slices[] = {
        {0, 0, 10, 0, true},    {1, 0, 10, 0, true},    {2, 0, 10, 0, false},    {3, 0, 10, 0, false},
        {4, 100, 128, 1, true}, {5, 100, 128, 1, true}, {6, 100, 128, 1, false}, {7, 100, 128, 1, false},
        {4, 228, 72, 2, false}, {5, 228, 72, 2, false}, {6, 228, 72, 2, false},  {7, 228, 72, 2, false},
    };
    ASSERT_EQ(plan.slices.size(), std::size(slices));
    ASSERT_EQ(plan.runOfSlice.size(), std::size(slices));
    ASSERT_EQ(plan.hostRangeOfSlice.size(), std::size(slices));
    for (std::size_t i = 0; i < plan.slices.size(); ++i) {
        const SliceRequest& slice = plan.slices[i];
        const PlannedRun& run = plan.runs[plan.runOfSlice[i]];
        EXPECT_EQ(plan.runOfSlice[i], slices[i].run) << i;
        EXPECT_EQ(slice.kernel, run.kernel) << i;
        EXPECT_EQ(slice.start, slices[i].start) << i;
        EXPECT_EQ(slice.count, slices[i].count) << i;
        EXPECT_EQ(slice.warmUp, slices[i].warmUp) << i;
        ASSERT_EQ(plan.hostRangeOfSlice[i], slices[i].hostRange) << i;
        const HostRange& range = plan.hostRanges[slices[i].hostRange];
        EXPECT_EQ(range.start, slice.start) << i;
        EXPECT_EQ(range.count, slice.count) << i;
        EXPECT_EQ(range.cache.items, slice.cache.items) << i;
    }
    // The three pieces are 0–10, 100–228 and 228–300.
    EXPECT_EQ(plan.hostRanges.size(), 3u) << "each piece of a range once, whatever the kernels and passes";
    // Two kernels × two passes × 210 items = 840.
    EXPECT_EQ(plannedItems(plan), 2u * 2u * (10u + 200u));
}

TEST(SweepPlan, WarmUpOnlyWhenRepeatedAndScenariosOverOneRangeShareIt) {
    // Two scenarios over one range, cut alike (local 64 and 32, slices of 128),
    // and a third over another Cache.
    Scenario other = rangeOf(100, 200, 64);
    // A different Cache Item count makes the third scenario's pieces distinct host ranges even
    // though its range is the same.
    other.cache.items = 777;
    const std::vector<Scenario> scenarios = {rangeOf(100, 200, 64), other, rangeOf(100, 200, 32)};
    for (unsigned repeat : {1u, 3u}) {
        const SweepPlan plan = planSweep(scenarios, {"A"}, repeat, 128);
        // Each scenario cuts 200 items into 128 + 72, giving 3 × 2 slices per pass.
        ASSERT_EQ(plan.slices.size(), 3u * 2u * repeat);
        // Scenarios 0 and 2 are cut alike because 128 is a whole number of groups at both 64 and
        // 32, and they share a Cache, so they share their two ranges; the other scenario adds two
        // more.
        ASSERT_EQ(plan.hostRanges.size(), 4u) << "scenarios 0 and 2 share their two ranges";
        std::size_t warmUps = 0;
        for (std::size_t i = 0; i < plan.slices.size(); ++i) {
            const SliceRequest& slice = plan.slices[i];
            const HostRange& range = plan.hostRanges[plan.hostRangeOfSlice[i]];
            EXPECT_EQ(range.cache.items, slice.cache.items) << i;
            EXPECT_EQ(range.start, slice.start) << i;
            EXPECT_EQ(range.count, slice.count) << i;
            if (slice.warmUp) {
                ++warmUps;
                EXPECT_EQ(plan.runs[plan.runOfSlice[i]].pass, 0u) << i;
                EXPECT_EQ(slice.start, 100u) << "the first slice of its run";
            }
        }
        // With one pass there is nothing to warm up for; with three, each of the three scenarios'
        // single kernel gets one warm-up.
        EXPECT_EQ(warmUps, repeat >= 2 ? 3u : 0u) << "one per kernel and scenario, with --repeat only";
        // The shared scenarios alternate within each range before the next range.
        EXPECT_EQ(plan.runs[plan.runOfSlice[0]].scenario, 0u);
        // Within the first range, scenario 0's slices for every pass come first and scenario 2's
        // follow, so the slice at index repeat is scenario 2's. The slice at 2 × repeat − 1 still
        // belongs to range 0.
        EXPECT_EQ(plan.runs[plan.runOfSlice[repeat]].scenario, 2u);
        EXPECT_EQ(plan.hostRangeOfSlice[2 * repeat - 1], 0u);
    }
}

}  // namespace
TEST(SweepPlan, EachKernelRunsAtTheLocalSizeItsRuleGives) {
    const std::vector<Scenario> scenarios = {rangeOf(0, 1000, 256)};
    // Passed as planSweep's fifth argument, the rule gives each scenario and kernel index its
    // local size. Here kernel 1 declares 48 and kernel 0 takes the scenario's 256.
    const LocalSizeRule rule = [](const Scenario& scenario, std::size_t kernel) {
        return kernel == 1 ? RunLocalSize{48, true} : RunLocalSize{scenario.localSize, false};
    };
    const SweepPlan plan = planSweep(scenarios, {"Free", "Fixed"}, 1, 100, rule);
    ASSERT_EQ(plan.runs.size(), 2u);
    EXPECT_EQ(plan.runs[1].kernel, "Fixed");
    EXPECT_EQ(plan.runs[1].kernelIndex, 1u);
    EXPECT_EQ(plan.runs[0].local.size, 256u);
    EXPECT_FALSE(plan.runs[0].local.declaredByKernel);
    EXPECT_EQ(plan.runs[1].local.size, 48u);
    EXPECT_TRUE(plan.runs[1].local.declaredByKernel);
    std::uint64_t items[2] = {0, 0};
    // Each slice must take its run's local size, and each run must cover all 1000 items however
    // its slices are cut.
    for (std::size_t i = 0; i < plan.slices.size(); ++i) {
        const PlannedRun& run = plan.runs[plan.runOfSlice[i]];
        EXPECT_EQ(plan.slices[i].localSize, run.local.size);
        items[plan.runOfSlice[i]] += plan.slices[i].count;
    }
    EXPECT_EQ(items[0], 1000u);
    EXPECT_EQ(items[1], 1000u);
}

}  // namespace kernelsweep
