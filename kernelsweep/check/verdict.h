#pragma once
// The one rule for verdicts. A run passes when every item it checked matches
// and nothing landed outside; a device's verdict and the sweep's are made from
// their runs' verdicts here, and the text report, the JSON and the exit status
// all read them from here.

#include <cstddef>
#include <vector>

#include "kernelsweep/check/run_record.h"
#include "kernelsweep/check/verdict_kind.h"

namespace kernelsweep {

// notSimulated: the simulator could not run the kernel; fail: the run produced
// no items, an item differs, the guard was written or the simulator reported a
// fault; interrupted: every item it checked is right but SIGINT cut it short;
// pass otherwise.
Verdict runVerdict(const RunRecord& record);

// The runs of one device slot among records: fail when any failed (a wrong item
// is a finding even in a sweep cut short), interrupted when any was cut short or,
// in an interrupted sweep, fewer than the runsPlanned of each device came back;
// pass otherwise.
Verdict deviceVerdict(const std::vector<RunRecord>& records, std::size_t deviceSlot, std::size_t runsPlanned,
                      bool sweepInterrupted);

// The whole sweep: interrupted after SIGINT, whatever its runs showed, so that
// a script looping over sweeps stops; otherwise not simulated when any run
// could not be simulated (the check is incomplete), fail when any run failed,
// pass when none did.
Verdict sweepVerdict(const std::vector<RunRecord>& records, bool interrupted);

// "pass", "fail", "interrupted", "not simulated": the JSON's words.
const char* verdictName(Verdict verdict);

// "PASS", "FAIL", "INTERRUPTED", "NOT SIMULATED": the text report's words.
const char* verdictLabel(Verdict verdict);

// 0, 1, 130 or (not simulated) 2.
int exitStatusOf(Verdict verdict);

}  // namespace kernelsweep
