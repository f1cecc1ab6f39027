#pragma once
// What a report of a sweep hears, in order: begin once the devices and the
// plan are known, runFinished as each run comes back, hint for each hint
// confirmed after the runs, then end with the whole result; or, instead of
// all that, stoppedBeforeRuns. A reporter only formats what it is given: the
// verdicts, counts and figures come decided in the SweepResult.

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

    // The finished (or interrupted) sweep. Returns empty, or the one-line
    // reason the report could not be written.
    virtual std::string end(const SweepResult& result) = 0;

    // The sweep stopped before its first run; result holds the setting and the
    // devices known by then (maybe none). Returns empty or the reason, as end does.
    virtual std::string stoppedBeforeRuns(const SweepResult& result, const SweepStop& stop) = 0;
};

}  // namespace kernelsweep
