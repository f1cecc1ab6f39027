#pragma once
// The page's block for a simulated sweep: every simulator finding listed
// under the source line it names (both lines for a race), so that a line the
// simulator faults in several runs and kernels reads as one place.

#include <string>

#include "kernelsweep/check/sweep_result.h"

namespace kernelsweep {

// "<h2>Findings by source line</h2>" and a table, line by line; a sentence
// saying none were made when the runs have none; empty for a sweep on real devices.
std::string findingsByLineBlock(const SweepResult& result);

}  // namespace kernelsweep
