#pragma once
// The JSON document of a search sweep: every run with kind "search", its
// solutions expected, found, missed and false (with nonces and hashes),
// found[0], the verified windows, and the hash rate beside its bound.

#include <cstddef>
#include <string>
#include <vector>

#include "kernelsweep/check/search_run_record.h"
#include "kernelsweep/check/simulator_log.h"
#include "kernelsweep/plan/search_scenarios.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

struct SearchRunJson {
    std::string kernel;
    std::size_t device = 0;
    const SearchScenario* scenario = nullptr;
    const SearchRunRecord* record = nullptr;
    double boundHashesPerSecond = 0;  // 0: not measured
    bool cpuDevice = false;
    std::vector<Hint> hints;  // confirmed
    std::vector<Finding> findings;  // the simulator's, under --sanitize
    std::vector<double> passRates;  // hashes per second of each pass (--repeat)
};

// The whole document, text ending in a newline.
std::string searchJson(const std::string& source, const std::vector<std::string>& kernels,
                       const std::vector<DeviceInfo>& devices, const std::vector<SearchRunJson>& runs,
                       const std::string& verdict);

}  // namespace kernelsweep
