/*
 * Opens a run's record and folds each slice's outcome into it. openRun sizes the FailureShape from
 * the planned scenario and local size. foldSlice checks the length of each slice's read-back
 * before checkSlice compares it.
 */
#include "kernelsweep/check/run_fold.h"

#include <string>

#include "kernelsweep/check/slice_check.h"

namespace kernelsweep {

RunRecord openRun(const SweepPlan& plan, std::size_t run, std::size_t deviceSlot) {
    // at throws std::out_of_range for a run or scenario index outside the plan.
    const PlannedRun& planned = plan.runs.at(run);
    const Scenario& scenario = plan.scenarios.at(planned.scenario);
    RunRecord record;
    record.run = run;
    record.deviceSlot = deviceSlot;
    record.shape = FailureShape(scenario.start, scenario.count, planned.local.size);
    return record;
}

bool foldSlice(const SliceRequest& slice, const SliceOutcome& outcome, const std::vector<std::uint32_t>& expected,
               const std::vector<std::uint8_t>& cache, RunRecord& record) {
    ++record.slicesDone;
    // The slice count and kernel figures are taken even from a failed slice.
    record.kernelFigures = outcome.kernelFigures;
    const std::size_t words = std::size_t{slice.count} * kItemWords;
    if (!outcome.error.empty()) {
        // Only the first error is kept.
        if (record.error.empty()) record.error = outcome.error;
        return false;
    }
    // A read-back of the wrong length is refused before checkSlice reads it.
    if (outcome.words.size() != words) {
        if (record.error.empty())
            record.error = "read back " + std::to_string(outcome.words.size()) + " Words instead of " +
                           std::to_string(words);
        return false;
    }
    checkSlice(slice, outcome, expected, cache, record);
    return true;
}

}  // namespace kernelsweep
