#pragma once
// One slice's read-back checked against the host's items and added to its
// run's record: the tally, the launches' times and, when it fails, the hints
// its shape points at, as candidates that an isolated repeat has to confirm.

#include <cstdint>
#include <vector>

#include "kernelsweep/check/run_record.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

// outcome has no error and slice.count items of Words; expected holds the
// host's items of the slice; cache is the Cache's bytes (for the hints' own
// derivations).
void checkSlice(const SliceRequest& slice, const SliceOutcome& outcome, const std::vector<std::uint32_t>& expected,
                const std::vector<std::uint8_t>& cache, RunRecord& record);

}  // namespace kernelsweep
