#pragma once
// The one way a slice's outcome becomes part of its run's record, for the
// sweep, a run repeated alone on a fresh worker and the simulator's pass alike.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernelsweep/check/run_record.h"
#include "kernelsweep/plan/run_plan.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

// A run's record before its first slice: its place in the plan, its device
// slot, and where failures lie laid over the scenario's range at the local
// size the run's launches take.
RunRecord openRun(const SweepPlan& plan, std::size_t run, std::size_t deviceSlot);

// Adds one slice's outcome to record: the kernel's figures (a failed slice
// carries them too, so that a run refused before any launch still tells which
// limits were unknown), the first error (the outcome's, or a read-back of the
// wrong size), else the check of its items against expected, the host's items
// of the slice, with cache the Cache's bytes. Returns whether the slice
// produced items.
bool foldSlice(const SliceRequest& slice, const SliceOutcome& outcome, const std::vector<std::uint32_t>& expected,
               const std::vector<std::uint8_t>& cache, RunRecord& record);

}  // namespace kernelsweep
