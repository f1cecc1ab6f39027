// One slice's outcome folded into its run's record: the first error wins, a
// read-back of the wrong size is an error, items are checked against the
// host's, and a run's slices add up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernelsweep/check/run_fold.h"
#include "simulated_kernels.h"

namespace kernelsweep {
namespace {

using testing::Fault;

class RunFold : public ::testing::Test {
  protected:
    RunFold() {
        // One scenario cut into two slices of 128 items, run at a kernel's declared 32.
        plan = planSweep({Scenario{"two-slices", "", CacheChoice{std::nullopt, 1000}, 100, 256, 64}}, {"Init1"}, 1,
                         128, [](const Scenario&, std::size_t) { return RunLocalSize{32, true}; });
    }

    // Slice k's outcome as a kernel with fault would leave it, its host items in expected.
    SliceOutcome outcome(std::size_t k, Fault fault, std::vector<std::uint32_t>& expected) const {
        const SliceRequest& slice = plan.slices.at(k);
        const testing::SimulatedLaunch launch = testing::simulate(fault, slice.start, slice.count, 32, 1000);
        expected = launch.expected;
        SliceOutcome result;
        result.words = launch.got;
        result.guard = launch.guard;
        result.guardItems = launch.guardItems;
        result.fillPattern = testing::kFill;
        result.launchItems = {slice.count};
        result.launchSeconds = {0.25};
        result.kernelFigures.privateMemBytes = 512;
        return result;
    }

    // An outcome with error instead of items, and the kernel's figures.
    static SliceOutcome failed(const std::string& error, const KernelFigures& figures = {}) {
        SliceOutcome result;
        result.error = error;
        result.kernelFigures = figures;
        return result;
    }

    SweepPlan plan;
    const std::vector<std::uint8_t> cache = std::vector<std::uint8_t>(1000 * 64, 0);
};

TEST_F(RunFold, OpensOnTheScenarioAtTheRunsLocalSize) {
    ASSERT_EQ(plan.slices.size(), 2u);
    const RunRecord record = openRun(plan, 0, 3);
    EXPECT_EQ(record.run, 0u);
    EXPECT_EQ(record.deviceSlot, 3u);
    EXPECT_EQ(record.shape.byLocalId().size(), 32u) << "failures per local id at the run's local size";
}

TEST_F(RunFold, SlicesAddUpAndTheFirstErrorStays) {
    struct Case {
        const char* name;
        Fault first;
        std::string firstError;  // an outcome's error instead of items
        bool firstShort;         // the first slice's read-back lacks its last item
        std::string secondError;
        const char* error;  // the record's error after both
        std::uint64_t checked;
        bool passed;
    };
    const Case cases[] = {
        {"both right", Fault::none, "", false, "", "", 256, true},
        {"wrong items", Fault::allItemsWrong, "", false, "", "", 256, false},
        {"an error", Fault::none, "killed by signal 11 (SIGSEGV)", false, "", "killed by signal 11 (SIGSEGV)", 128,
         false},
        {"two errors", Fault::none, "time limit of 1 s exceeded", false, "CL_OUT_OF_RESOURCES (-5)",
         "time limit of 1 s exceeded", 0, false},
        {"short read-back", Fault::none, "", true, "", "read back 2032 Words instead of 2048", 128, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunRecord record = openRun(plan, 0, 0);
        std::vector<std::uint32_t> expected;
        SliceOutcome first = outcome(0, c.first, expected);
        if (!c.firstError.empty()) first = failed(c.firstError, first.kernelFigures);
        if (c.firstShort) first.words.resize(first.words.size() - kItemWords);
        EXPECT_EQ(foldSlice(plan.slices[0], first, expected, cache, record), c.firstError.empty() && !c.firstShort);
        SliceOutcome second = outcome(1, Fault::none, expected);
        if (!c.secondError.empty()) second = failed(c.secondError);
        foldSlice(plan.slices[1], second, expected, cache, record);

        EXPECT_EQ(record.slicesDone, 2u);
        EXPECT_EQ(record.error, c.error);
        EXPECT_EQ(record.tally.checked, c.checked);
        EXPECT_EQ(record.passed(), c.passed);
        EXPECT_EQ(record.launchSeconds.size(), c.checked / 128);
        EXPECT_DOUBLE_EQ(record.kernelSeconds, 0.25 * static_cast<double>(c.checked / 128));
    }
}

}  // namespace
}  // namespace kernelsweep
