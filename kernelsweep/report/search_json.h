#pragma once
// The JSON document of a search sweep: kind "search", the setting and the
// cards' identities as every kernelsweep document gives them (so that the
// fleet merge places it), each device's verdict, the datasets a dataset
// kernel built, and every run with its solutions expected, found, missed and
// false (with nonces and hashes), found[0], the verified windows, and the
// hash rate beside its bound.

#include <string>

#include "kernelsweep/check/sweep_result.h"

namespace kernelsweep {

// The whole document of result (settled by settleSearchResult), text ending
// in a newline: the sweep's verdict, each device's, each dataset's and each
// run's, as the result holds them; the source's AMD paths as the dataset
// sweep's document has them.
std::string searchJson(const SweepResult& result);

}  // namespace kernelsweep
