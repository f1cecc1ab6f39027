#pragma once
// `kernelsweep history`: per card its first failure, its last pass and its
// rate sweep after sweep, from the rows of the run history.

#include <string>
#include <vector>

#include "kernelsweep/fleet/run_history.h"

namespace kernelsweep {

// rows ordered by card and time, as RunHistory::rows gives them.
std::string historyText(const std::vector<HistoryRow>& rows);

}  // namespace kernelsweep
