#pragma once
// The JSON document of a search sweep: kind "search", the setting and the
// cards' identities as every kernelsweep document gives them (so that the
// fleet merge places it), each device's verdict, the datasets a dataset
// kernel built, and every run with its solutions expected, found, missed and
// false (with nonces and hashes), found[0], the verified windows, and the
// hash rate beside its bound.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kernelsweep/amd_paths/amd_path_analysis.h"
#include "kernelsweep/check/search_run_record.h"
#include "kernelsweep/check/sweep_result.h"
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
    std::string simulatorStop;      // why the simulator stopped the run, under --sanitize
    std::string simulatorBuildOptions;  // --sanitize: the build the simulator ran
    std::string simulatorBuildReason;   // --sanitize: why an earlier build could not run it; empty when none

    bool passed() const { return record->passed() && findings.empty() && simulatorStop.empty(); }
};

// A dataset the dataset kernel of --dataset-from built on a device, as the host checked it.
struct DatasetBuildJson {
    std::size_t device = 0;  // the slot, as in SearchRunJson
    std::string kernel;
    std::uint64_t items = 0;
    std::uint64_t matching = 0;                 // items equal to the host's
    std::vector<std::uint64_t> firstDiffering;  // the first few items that differ

    bool passed() const { return matching == items; }
};

// The whole document, text ending in a newline. verdict is the sweep's
// ("PASS", "FAIL", "INTERRUPTED"); a device fails with any run or dataset on it.
// amdPaths: the source's AMD paths, as the dataset sweep's document has them.
std::string searchJson(const SweepSetting& setting, const std::vector<DeviceInfo>& devices,
                       const std::vector<SearchRunJson>& runs, const std::vector<DatasetBuildJson>& datasets,
                       const std::string& verdict, const amd_paths::AmdPaths& amdPaths = {});

}  // namespace kernelsweep
