#pragma once
// The result of one planned run on one device, gathered from its slices.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kernelsweep/check/failure_shape.h"
#include "kernelsweep/check/item_check.h"
#include "kernelsweep/check/run_hints.h"
#include "kernelsweep/check/simulator_log.h"
#include "kernelsweep/check/verdict_kind.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

struct RunRecord {
    std::size_t run = 0;                     // index into the plan's runs
    std::size_t deviceSlot = 0;              // index into the sweep's devices
    std::size_t slicesDone = 0;              // slices handed back so far
    std::string error;                       // the first slice's error: refused status, signal or time limit
    ItemTally tally;                         // items of the slices that produced items
    FailureShape shape;                      // where the failing items lie
    std::vector<double> launchSeconds;       // every launch's kernel time, in order
    std::vector<std::uint32_t> launchItems;  // items of each launch, when known
    double kernelSeconds = 0;
    KernelFigures kernelFigures;
    std::vector<Hint> candidateHints;       // shapes the slices' read-backs show, not yet confirmed
    std::optional<Misplacement> misplaced;  // the first wrong item found to be another of the host's items
    std::vector<Hint> hints;                // confirmed at the end by an isolated repeat (and across runs)
    bool interrupted = false;               // SIGINT came before its last slice: checked in part
    Verdict verdict = Verdict::pass;        // decided once the run is done (check/verdict.h)
    // A failed run: the command that repeats it alone, quoted for a POSIX shell.
    std::string rerunCommand;
    // On a simulated device (--sanitize): what the simulator reported, why it
    // could not run the kernel (the run is then not simulated: neither a pass
    // nor a kernel's failure), and the build options used when they differ
    // from the user's.
    std::vector<Finding> findings;
    std::vector<Finding> toolFindings;  // in the lines the tool put before the source: not the kernel's
    bool reportLimitReached = false;
    bool uninitializedChecks = false;          // the simulator looked for reads of uninitialized values
    std::uint64_t uninitializedIgnored = 0;    // their reports in memories where correct kernels get them too
    std::string notSimulated;
    std::string buildOptionsUsed;
    std::string rebuildReason;  // why the user's options could not be simulated

    bool passed() const { return error.empty() && notSimulated.empty() && findings.empty() && tally.passed(); }
};

}  // namespace kernelsweep
