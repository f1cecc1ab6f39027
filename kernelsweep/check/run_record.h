#pragma once
// The result of one planned run on one device, gathered from its slices.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kernelsweep/check/failure_shape.h"
#include "kernelsweep/check/item_check.h"
#include "kernelsweep/check/run_hints.h"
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
    KernelFacts facts;
    std::vector<Hint> hints;   // from the slices and, at the end, across runs
    bool interrupted = false;  // SIGINT came before its last slice: checked in part

    bool passed() const { return error.empty() && tally.passed(); }
};

}  // namespace kernelsweep
