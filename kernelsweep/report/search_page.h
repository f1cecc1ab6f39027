#pragma once
// The HTML page of a search sweep: per run, a strip of its nonce range with
// the verified windows shaded and every missed and false solution marked at
// its nonce, and its hash rate drawn against the device's page-read bound.

#include <cstdint>
#include <string>

#include "kernelsweep/check/sweep_result.h"

namespace kernelsweep {

constexpr int kSearchStripWidth = 800;  // pixels of a run's strip

// The x position (0 .. kSearchStripWidth) of nonce in the range first .. first + count - 1.
double stripX(std::uint64_t nonce, std::uint64_t first, std::uint64_t count);

// The whole page of result (settled by settleSearchResult): the sweep's and
// each run's verdict as the result holds them; the source's AMD paths, the
// lines no check ran in a marked block.
std::string searchPage(const SweepResult& result);

}  // namespace kernelsweep
