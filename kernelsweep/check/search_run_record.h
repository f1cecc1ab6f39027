#pragma once
// The result of one search run (one kernel, one scenario, one device),
// gathered from its launches.

#include <cstdint>
#include <string>
#include <vector>

#include "kernelsweep/check/run_hints.h"
#include "kernelsweep/check/search_tally.h"

namespace kernelsweep {

struct SearchRunRecord {
    std::uint64_t target = 0;  // the target the launches ran at
    SearchTally tally;
    std::vector<double> launchSeconds;
    std::string error;                 // the first launch that failed; the run stops there
    std::vector<Hint> candidateHints;  // the shapes its solutions show, for an isolated repeat to confirm

    bool passed() const { return error.empty() && tally.passed(); }
    double kernelSeconds() const;
    // Nonces searched per second of kernel time; 0 when nothing was timed.
    double hashesPerSecond() const;
};

}  // namespace kernelsweep
