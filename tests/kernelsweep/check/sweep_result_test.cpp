// Settling a sweep's result: the counts its final line and its page read,
// decided once from the records and the runs planned.

#include <gtest/gtest.h>

#include <vector>

#include "kernelsweep/check/sweep_result.h"

namespace kernelsweep {
namespace {

// Each kind of run that recordOn turns into a record.
enum class Run { passing, differing, refused, cutShort };

// A passing run checks and matches 64 items, and a differing run matches 60 of them. A refused run
// has an empty tally and an error text. A cut-short run is interrupted after 32 items, all of
// which match.
RunRecord recordOn(std::size_t slot, Run run) {
    RunRecord record;
    record.deviceSlot = slot;
    record.tally.checked = record.tally.matching = 64;
    if (run == Run::differing) record.tally.matching = 60;
    if (run == Run::refused) {
        // Resetting the tally leaves the refused run with nothing checked. The second case counts
        // it under producedNothing, not wrongItems.
        record.tally = ItemTally{};
        record.error = "CL_INVALID_WORK_GROUP_SIZE (-54)";
    }
    if (run == Run::cutShort) {
        record.interrupted = true;
        record.tally.checked = record.tally.matching = 32;
    }
    return record;
}

// In the second case, failed is 2: the differing run, which is also the one wrongItems run, and
// the refusal. Device 0 then keeps 1 passing run.
TEST(SettledResult, CountsEveryRunPlannedOnce) {
    const struct Case {
        const char* what;
        std::vector<RunRecord> records;  // two devices, three runs planned on each
        // failed counts runs whose checked items fall short (a cut-short run
        // whose items all match is not one of them)
        std::size_t finished, cutShort, neverStarted, failed, producedNothing, wrongItems;
        std::size_t passingOnDevice0, passingOnDevice1;
    } cases[] = {
        {"every run passes",
         {recordOn(0, Run::passing), recordOn(0, Run::passing), recordOn(0, Run::passing), recordOn(1, Run::passing),
          recordOn(1, Run::passing), recordOn(1, Run::passing)},
         6,
         0,
         0,
         0,
         0,
         0,
         3,
         3},
        {"a wrong item and a refusal, each counted once",
         {recordOn(0, Run::differing), recordOn(0, Run::passing), recordOn(0, Run::refused), recordOn(1, Run::passing),
          recordOn(1, Run::passing), recordOn(1, Run::passing)},
         6,
         0,
         0,
         2,
         1,
         1,
         1,
         3},
        {"SIGINT: one run cut short, two never started",
         {recordOn(0, Run::passing), recordOn(1, Run::passing), recordOn(0, Run::passing), recordOn(1, Run::cutShort)},
         3,
         1,
         2,
         0,
         0,
         0,
         2,
         1},
        {"SIGINT before any run finished", {recordOn(0, Run::cutShort)}, 0, 1, 5, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SweepResult result;
        // runsPlanned comes from 2 devices times 3 planned runs, which gives 6. So neverStarted is
        // what is left over, for example 6 - 1 = 5 in the last case.
        result.devices.resize(2);
        result.plan.runs.resize(3);
        result.records = c.records;
        // Only interrupted sweeps have runs cut short or never started.
        result.interrupted = c.cutShort + c.neverStarted > 0;
        settleResult(result);
        EXPECT_EQ(result.runsPlanned, 6u);
        EXPECT_EQ(result.totals.finished, c.finished);
        EXPECT_EQ(result.totals.cutShort, c.cutShort);
        EXPECT_EQ(result.totals.neverStarted, c.neverStarted);
        // Every planned run falls in exactly one of the three counts. In the first SIGINT case, 3
        // + 1 + 2 = 6.
        EXPECT_EQ(result.totals.finished + result.totals.cutShort + result.totals.neverStarted, result.runsPlanned);
        EXPECT_EQ(result.totals.failed, c.failed);
        EXPECT_EQ(result.totals.producedNothing, c.producedNothing);
        EXPECT_EQ(result.totals.wrongItems, c.wrongItems);
        // One device result per device, with passing runs counted for each device separately.
        ASSERT_EQ(result.deviceResults.size(), 2u);
        EXPECT_EQ(result.deviceResults[0].passing, c.passingOnDevice0);
        EXPECT_EQ(result.deviceResults[1].passing, c.passingOnDevice1);
    }
}

}  // namespace
}  // namespace kernelsweep
