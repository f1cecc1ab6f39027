#pragma once
// Which hints a failed run gets. A shape in a run's read-back names a cause
// only when the run, repeated alone in a fresh program and context, shows it
// again: a kernel that keeps state between launches (program-scope variables)
// can fail a run in the sweep with any shape and pass it alone, and then the
// only hint is that its results depend on earlier launches. The cross-run
// hints stand only where the isolated repeat fails in the same way.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "kernelsweep/check/run_hints.h"
#include "kernelsweep/check/sweep_hints.h"

namespace kernelsweep {

// What the run repeated alone showed.
struct IsolatedRepeat {
    bool produced = false;         // false: the repeat produced no items (no hint then, but see crashed)
    bool crashed = false;          // the repeat's worker died by a signal: it wrote outside its buffers
    bool passed = false;           // every item matched and nothing was written outside
    bool everyItemWrong = false;   // every item written and wrong
    std::vector<HintKind> shapes;  // the run hints its own read-back shows
};

// One finished run as the confirmation sees it.
struct RunEvidence {
    RunDigest digest;                      // for the cross-run hints
    std::vector<Hint> candidates;          // shapes of the run's own read-back
    std::optional<IsolatedRepeat> repeat;  // of this run, or of an earlier pass of the same run; empty: none made
};

// Whether a failed run is worth repeating alone: a shape that would name a
// cause, or every item wrong (what the cross-run hints read). A few spoilt
// items with no shape, as an unstable device gives, are not.
bool worthRepeating(const RunEvidence& run);

// The confirmed hints of every run, in the order of runs.
std::vector<std::vector<Hint>> confirmHints(const std::vector<RunEvidence>& runs);

}  // namespace kernelsweep
