#pragma once
// One search scenario run by one kernel: the target settled (from the host's
// hashes where the scenario puts it at a solution), the range cut into its
// launches, each launch handed to the device side and its found buffer
// checked against the host's search over the launch's verified windows.
// The device side sits behind a function, so that the fold from launches to
// a run's tally is the same for a worker's device and a test's simulation.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernelsweep/check/search_run_record.h"
#include "kernelsweep/plan/search_scenarios.h"
#include "refhash/search_dataset.h"

namespace kernelsweep {

// One launch as the device side gets it.
struct SearchLaunchOrder {
    SearchLaunch launch;
    std::uint32_t localSize = 64;
    SearchHeaderBytes header{};
};

// What the device side hands back: the found buffer (found[0], the entries,
// the guard) with the fill pattern its entries held, and the kernel time; or
// why the launch gave nothing.
struct SearchLaunchReply {
    std::vector<std::uint32_t> found;
    std::uint32_t fillPattern = 0;
    double seconds = 0;
    std::string error;
};

using SearchLauncher = std::function<SearchLaunchReply(const SearchLaunchOrder&)>;

// The target of scenario s over the host's dataset view.
std::uint64_t settleTarget(const SearchScenario& s, const refhash::SearchDataset& host);

// Runs scenario s: launches in order, each checked. host is the dataset the
// host's search reads (the same content as the device's).
SearchRunRecord runSearchScenario(const SearchScenario& s, const refhash::SearchDataset& host,
                                  const SearchLauncher& launcher);

}  // namespace kernelsweep
