/*
 * Gives the pass or fail verdict of a search run and of a dataset build from what the host and the
 * simulator recorded of them.
 */
#include "kernelsweep/check/search_results.h"

namespace kernelsweep {

Verdict searchRunVerdict(const SearchRun& run) {
    const bool simulatorQuiet = run.findings.empty() && run.simulatorStop.empty() && run.notSimulated.empty();
    return run.record.passed() && simulatorQuiet ? Verdict::pass : Verdict::fail;
}

Verdict datasetBuildVerdict(const DatasetBuild& build) {
    return build.matching == build.items ? Verdict::pass : Verdict::fail;
}

}  // namespace kernelsweep
