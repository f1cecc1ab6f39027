/*
 * Derives a run's verdict from its record and combines runs into a device's or the sweep's
 * verdict, then maps each verdict to its JSON word, its report word and its exit status. combined
 * re-evaluates each included record with runVerdict instead of reading a stored verdict, so it
 * gives the same answer before or after settleResult stores them.
 */
#include "kernelsweep/check/verdict.h"

#include "kernelsweep/exit_status.h"

namespace kernelsweep {
namespace {

// The rule shared by a device and the sweep: any failed run fails the whole,
// any run cut short (or missing) leaves it interrupted.
template <typename Included>
Verdict combined(const std::vector<RunRecord>& records, std::size_t runsExpected, Included included) {
    std::size_t seen = 0;
    bool cut = false, failed = false;
    for (const RunRecord& record : records) {
        if (!included(record)) continue;
        ++seen;
        const Verdict verdict = runVerdict(record);
        // Returns at once, ahead of any fail, so one run that could not be simulated makes the
        // whole not simulated.
        if (verdict == Verdict::notSimulated) return Verdict::notSimulated;
        failed = failed || verdict == Verdict::fail;
        cut = cut || verdict == Verdict::interrupted;
    }
    if (failed) return Verdict::fail;
    // Fewer runs seen than expected means some never came back; 4 of 6 planned, all passing, gives
    // interrupted.
    return cut || seen < runsExpected ? Verdict::interrupted : Verdict::pass;
}

}  // namespace

Verdict runVerdict(const RunRecord& record) {
    if (!record.notSimulated.empty()) return Verdict::notSimulated;
    if (!record.passed()) return Verdict::fail;
    return record.interrupted ? Verdict::interrupted : Verdict::pass;
}

Verdict deviceVerdict(const std::vector<RunRecord>& records, std::size_t deviceSlot, std::size_t runsPlanned,
                      bool sweepInterrupted) {
    // Missing runs count only in an interrupted sweep; otherwise runsExpected is 0 and no count
    // falls below it.
    return combined(records, sweepInterrupted ? runsPlanned : 0,
                    [&](const RunRecord& record) { return record.deviceSlot == deviceSlot; });
}

Verdict sweepVerdict(const std::vector<RunRecord>& records, bool interrupted) {
    // SIGINT overrides even a fail or not simulated here, unlike in deviceVerdict.
    if (interrupted) return Verdict::interrupted;
    return combined(records, 0, [](const RunRecord&) { return true; });
}

const char* verdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::pass:
            return "pass";
        case Verdict::fail:
            return "fail";
        case Verdict::interrupted:
            return "interrupted";
        case Verdict::notSimulated:
            return "not simulated";
    }
    // Reached only for a value outside the enum's four, which falls back to fail.
    return "fail";
}

const char* verdictLabel(Verdict verdict) {
    switch (verdict) {
        case Verdict::pass:
            return "PASS";
        case Verdict::fail:
            return "FAIL";
        case Verdict::interrupted:
            return "INTERRUPTED";
        case Verdict::notSimulated:
            return "NOT SIMULATED";
    }
    return "FAIL";
}

int exitStatusOf(Verdict verdict) {
    switch (verdict) {
        case Verdict::pass:
            return kExitPass;
        case Verdict::fail:
            return kExitFail;
        case Verdict::interrupted:
            return kExitInterrupted;
        case Verdict::notSimulated:
            return kExitUsage;
    }
    // A value outside the four falls back to the failing status.
    return kExitFail;
}

}  // namespace kernelsweep
