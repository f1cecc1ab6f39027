#pragma once
// What a report of a sweep hears, in order: begin once the devices and the
// plan are known, runFinished as each run comes back, hint for each hint
// confirmed after the runs, then end with the whole result; or, instead of
// all that, stoppedBeforeRuns. A search sweep's runs come instead through
// searchScenarioBegins, datasetBuilt, searchRunFinished and searchHint. A
// reporter only formats what it is given: the verdicts, counts and figures
// come decided in the SweepResult.

#include <string>

#include "kernelsweep/check/run_record.h"
#include "kernelsweep/check/sweep_result.h"

namespace kernelsweep {

// Why a sweep stopped before its first run, as the one line on standard error
// says it, with the compiler's log when a build failed.
struct SweepStop {
    std::string message;
    std::string buildLog;
};

class Reporter {
  public:
    virtual ~Reporter() = default;

    // result holds the setting, the devices, the plan and its notes.
    virtual void begin(const SweepResult& result) { (void)result; }

    // record is done, with its verdict; result as at begin.
    virtual void runFinished(const SweepResult& result, const RunRecord& record) {
        (void)result;
        (void)record;
    }

    // A hint confirmed after the runs for record.
    virtual void hint(const SweepResult& result, const RunRecord& record, const Hint& hint) {
        (void)result;
        (void)record;
        (void)hint;
    }

    // A search sweep's scenario, before its first run.
    virtual void searchScenarioBegins(const SweepResult& result, const SearchScenario& scenario) {
        (void)result;
        (void)scenario;
    }

    // A dataset a search sweep's dataset kernel built, as the host checked it, with its verdict.
    virtual void datasetBuilt(const SweepResult& result, const DatasetBuild& build) {
        (void)result;
        (void)build;
    }

    // A search run is done, with its verdict; result as at begin.
    virtual void searchRunFinished(const SweepResult& result, const SearchRun& run) {
        (void)result;
        (void)run;
    }

    // A hint confirmed after a search sweep's runs for run.
    virtual void searchHint(const SweepResult& result, const SearchRun& run, const Hint& hint) {
        (void)result;
        (void)run;
        (void)hint;
    }

    // The finished (or interrupted) sweep. Returns empty, or the one-line
    // reason the report could not be written.
    virtual std::string end(const SweepResult& result) = 0;

    // The sweep stopped before its first run; result holds the setting and the
    // devices known by then (maybe none). Returns empty or the reason, as end does.
    virtual std::string stoppedBeforeRuns(const SweepResult& result, const SweepStop& stop) = 0;
};

}  // namespace kernelsweep
