/*
 * Turns the finished runs of a sweep into the verdicts and counts every reporter reads.
 * settleResult first calls planResult, then stores each record's verdict, each device slot's
 * verdict and the sweep's verdict using the rules in verdict, and tallies the totals.
 * settleSearchResult does the same for search runs and dataset builds, where a device fails when
 * any of its runs or datasets failed. Both write into the SweepResult they are given, so they run
 * once its records and interrupt flags are final.
 */
#include "kernelsweep/check/sweep_result.h"

#include <algorithm>

namespace kernelsweep {

void planResult(SweepResult& result) {
    // Each plan run goes to every device, so 5 runs on 3 devices plan 15.
    result.runsPerDevice = result.plan.runs.size();
    result.runsPlanned = result.runsPerDevice * result.devices.size();
}

void settleResult(SweepResult& result) {
    planResult(result);
    for (RunRecord& record : result.records)
        record.verdict = runVerdict(record);
    // assign resets counts left by an earlier call, so settling twice does not double them.
    result.deviceResults.assign(result.devices.size(), DeviceResult{});
    for (std::size_t slot = 0; slot < result.devices.size(); ++slot)
        result.deviceResults[slot].verdict =
            deviceVerdict(result.records, slot, result.runsPerDevice, result.interrupted);
    RunTotals totals;
    for (const RunRecord& record : result.records) {
        if (record.deviceSlot < result.deviceResults.size()) {
            ++result.deviceResults[record.deviceSlot].ran;
            if (record.verdict == Verdict::pass) ++result.deviceResults[record.deviceSlot].passing;
        }
        if (record.verdict == Verdict::pass) ++totals.passing;
        if (!record.passed()) ++totals.failed;
        if (!record.error.empty()) ++totals.producedNothing;
        if (record.tally.matching < record.tally.checked) ++totals.wrongItems;
        if (record.tally.writtenOutside()) ++totals.wroteOutside;
        if (record.verdict == Verdict::notSimulated) ++totals.notSimulated;
        if (!record.findings.empty()) ++totals.withFindings;
        if (!record.interrupted) ++totals.finished;
        if (record.interrupted) ++totals.cutShort;
        totals.checked += record.tally.checked;
        totals.matching += record.tally.matching;
    }
    // min keeps the unsigned subtraction from wrapping when more records came back than were
    // planned; with 15 planned and 12 records, 3 never started.
    totals.neverStarted = result.runsPlanned - std::min(result.records.size(), result.runsPlanned);
    result.totals = totals;
    result.verdict = sweepVerdict(result.records, result.interrupted);
}

void settleSearchResult(SweepResult& result) {
    result.deviceResults.assign(result.devices.size(), DeviceResult{});
    // Kept apart from the verdicts so that a wrong dataset can fail a device whose runs all
    // passed.
    std::vector<bool> deviceFailed(result.devices.size(), false);
    const auto failOn = [&](std::size_t slot) {
        if (slot < deviceFailed.size()) deviceFailed[slot] = true;
    };
    RunTotals totals;
    for (SearchRun& run : result.searchRuns) {
        run.verdict = searchRunVerdict(run);
        ++totals.finished;
        if (run.deviceSlot < result.deviceResults.size()) ++result.deviceResults[run.deviceSlot].ran;
        if (run.verdict == Verdict::pass) {
            ++totals.passing;
            if (run.deviceSlot < result.deviceResults.size()) ++result.deviceResults[run.deviceSlot].passing;
        } else {
            ++totals.failed;
            failOn(run.deviceSlot);
        }
    }
    for (DatasetBuild& build : result.datasetsBuilt) {
        build.verdict = datasetBuildVerdict(build);
        if (build.verdict == Verdict::pass) continue;
        ++totals.datasetsWrong;
        failOn(build.deviceSlot);
    }
    for (std::size_t slot = 0; slot < result.deviceResults.size(); ++slot)
        result.deviceResults[slot].verdict = deviceFailed[slot]   ? Verdict::fail
                                             : result.interrupted ? Verdict::interrupted
                                                                  : Verdict::pass;
    result.totals = totals;
    // Unlike a device's verdict, the sweep's verdict puts interrupted ahead of fail.
    result.verdict = result.interrupted                         ? Verdict::interrupted
                     : totals.failed + totals.datasetsWrong > 0 ? Verdict::fail
                                                                : Verdict::pass;
}

}  // namespace kernelsweep
