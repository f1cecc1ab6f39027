#include "kernelsweep/check/sweep_result.h"

#include <algorithm>

namespace kernelsweep {

void planResult(SweepResult& result) {
    result.runsPerDevice = result.plan.runs.size();
    result.runsPlanned = result.runsPerDevice * result.devices.size();
}

void settleResult(SweepResult& result) {
    planResult(result);
    for (RunRecord& record : result.records)
        record.verdict = runVerdict(record);
    result.deviceResults.assign(result.devices.size(), DeviceResult{});
    for (std::size_t slot = 0; slot < result.devices.size(); ++slot)
        result.deviceResults[slot].verdict =
            deviceVerdict(result.records, slot, result.runsPerDevice, result.interrupted);
    RunTotals totals;
    for (const RunRecord& record : result.records) {
        if (record.verdict == Verdict::pass && record.deviceSlot < result.deviceResults.size())
            ++result.deviceResults[record.deviceSlot].passing;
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
    totals.neverStarted = result.runsPlanned - std::min(result.records.size(), result.runsPlanned);
    result.totals = totals;
    result.verdict = sweepVerdict(result.records, result.interrupted);
}

}  // namespace kernelsweep
