// The one verdict rule: a run's, a device's and the sweep's verdict, and the
// exit status read from the sweep's.

#include <gtest/gtest.h>

#include <vector>

#include "kernelsweep/check/verdict.h"
#include "kernelsweep/exit_status.h"

namespace kernelsweep {
namespace {

// Each shape is a way a run can end that the verdict rule must tell apart; runOn turns one into a
// record.
enum class Shape {
    passing,
    differing,
    guardWritten,
    refused,
    cutShort,
    cutShortAndDiffering,
    simulatorFinding,  // every item right, but the simulator reported a fault
    notSimulated,      // the simulator could not run the kernel
};

// Starts from a full match of 100 items and changes one thing per shape. refused and notSimulated
// empty the tally, so nothing counts as checked, and carry a text instead. cutShortAndDiffering
// both interrupts the run and leaves 50 of the 100 items differing.
RunRecord runOn(std::size_t slot, Shape shape) {
    RunRecord record;
    record.deviceSlot = slot;
    // Both counts start at 100, so the passing shape needs no change.
    record.tally.checked = record.tally.matching = 100;
    switch (shape) {
        case Shape::passing:
            break;
        case Shape::differing:
            record.tally.matching = 99;
            break;
        case Shape::guardWritten:
            record.tally.guardItemsWritten = 1;
            break;
        case Shape::refused:
            record.tally = ItemTally{};
            record.error = "CL_INVALID_WORK_GROUP_SIZE (-54)";
            break;
        case Shape::cutShort:
            record.interrupted = true;
            break;
        case Shape::cutShortAndDiffering:
            record.interrupted = true;
            record.tally.matching = 50;
            break;
        case Shape::simulatorFinding:
            record.findings.emplace_back();
            record.findings.back().kind = "data-race-read-write-local";
            record.findings.back().count = 3;
            break;
        case Shape::notSimulated:
            record.tally = ItemTally{};
            record.notSimulated = "the simulator stopped: Unsupported instruction: addrspacecast";
            break;
    }
    return record;
}

// The table pins the rule for a single run. An interruption alone gives interrupted, but with
// differing items it gives fail, so a difference outweighs the cut. A simulator finding fails a
// run whose items all match.
TEST(Verdict, OfOneRun) {
    const struct {
        Shape shape;
        Verdict verdict;
    } cases[] = {
        {Shape::passing, Verdict::pass},          {Shape::differing, Verdict::fail},
        {Shape::guardWritten, Verdict::fail},     {Shape::refused, Verdict::fail},
        {Shape::cutShort, Verdict::interrupted},  {Shape::cutShortAndDiffering, Verdict::fail},
        {Shape::simulatorFinding, Verdict::fail}, {Shape::notSimulated, Verdict::notSimulated},
    };
    // The shape's number goes into the failure message, so a broken case can be found in the
    // table.
    for (const auto& c : cases)
        EXPECT_EQ(runVerdict(runOn(0, c.shape)), c.verdict) << static_cast<int>(c.shape);
}

// Records need not be grouped by device: the second case interleaves them. With the sweep
// interrupted, a device with fewer records than planned is interrupted even if every record
// passed. The sweep is interrupted whenever the flag is set, even when every run finished. In the
// last two cases device 1 has no records and no interruption, and the table expects pass for it.
TEST(Verdict, OfDevicesAndTheSweepWithItsExitStatus) {
    const struct Case {
        const char* what;
        std::vector<RunRecord> records;  // two devices, two runs planned on each
        bool interrupted;
        // Expected verdicts for device slots 0 and 1 and for the whole sweep.
        Verdict device0, device1, sweep;
        // Expected result of exitStatusOf on the sweep's verdict; a sweep left notSimulated maps
        // to kExitUsage.
        int exitStatus;
    } cases[] = {
        {"every run passes",
         {runOn(0, Shape::passing), runOn(0, Shape::passing), runOn(1, Shape::passing), runOn(1, Shape::passing)},
         false,
         Verdict::pass,
         Verdict::pass,
         Verdict::pass,
         kExitPass},
        {"one device fails",
         {runOn(0, Shape::passing), runOn(1, Shape::guardWritten), runOn(0, Shape::passing), runOn(1, Shape::passing)},
         false,
         Verdict::pass,
         Verdict::fail,
         Verdict::fail,
         kExitFail},
        {"SIGINT during the last launch: every run finished",
         {runOn(0, Shape::passing), runOn(0, Shape::passing), runOn(1, Shape::passing), runOn(1, Shape::passing)},
         true,
         Verdict::pass,
         Verdict::pass,
         Verdict::interrupted,
         kExitInterrupted},
        {"SIGINT: device 1 cut short",
         {runOn(0, Shape::passing), runOn(0, Shape::passing), runOn(1, Shape::passing), runOn(1, Shape::cutShort)},
         true,
         Verdict::pass,
         Verdict::interrupted,
         Verdict::interrupted,
         kExitInterrupted},
        {"SIGINT: device 0's second run never started",
         {runOn(0, Shape::passing), runOn(1, Shape::passing), runOn(1, Shape::passing)},
         true,
         Verdict::interrupted,
         Verdict::pass,
         Verdict::interrupted,
         kExitInterrupted},
        {"SIGINT after a failure: the device fails, the sweep is interrupted",
         {runOn(0, Shape::refused), runOn(1, Shape::passing), runOn(1, Shape::cutShort)},
         true,
         Verdict::fail,
         Verdict::interrupted,
         Verdict::interrupted,
         kExitInterrupted},
        // --sanitize: one simulated device. A kernel it could not run leaves the check incomplete:
        // neither a pass nor a kernel's failure, whatever the other runs show.
        {"a run not simulated beside a failing one",
         {runOn(0, Shape::simulatorFinding), runOn(0, Shape::notSimulated)},
         false,
         Verdict::notSimulated,
         Verdict::pass,
         Verdict::notSimulated,
         kExitUsage},
        {"a finding fails a run whose items match",
         {runOn(0, Shape::passing), runOn(0, Shape::simulatorFinding)},
         false,
         Verdict::fail,
         Verdict::pass,
         Verdict::fail,
         kExitFail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 2 is the number of runs planned on each device; it is what lets a missing record
        // count as interrupted.
        EXPECT_EQ(deviceVerdict(c.records, 0, 2, c.interrupted), c.device0);
        EXPECT_EQ(deviceVerdict(c.records, 1, 2, c.interrupted), c.device1);
        EXPECT_EQ(sweepVerdict(c.records, c.interrupted), c.sweep);
        // The exit status is read only from the sweep's verdict, never from the records directly.
        EXPECT_EQ(exitStatusOf(sweepVerdict(c.records, c.interrupted)), c.exitStatus);
    }
}

}  // namespace
}  // namespace kernelsweep
