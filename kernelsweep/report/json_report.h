#pragma once
// The whole result of a sweep as JSON: the setting, the devices, the
// scenarios and every run.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernelsweep/check/run_record.h"
#include "kernelsweep/check/speed_stats.h"
#include "kernelsweep/check/sweep_pace.h"
#include "kernelsweep/plan/run_plan.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

// What the JSON carries beside the plan, the devices and the runs.
struct SweepFacts {
    std::string source;
    std::string buildOptions;
    std::vector<std::string> kernels;
    DeviceSelection selection;
    unsigned repeat = 1;
    std::string hostName;
    std::string hostDerivePath;        // the reference's code path ("avx512", ...)
    std::uint64_t referenceItems = 0;  // distinct items the host derived
    std::uint64_t derivedItems = 0;    // derivations, an item derived twice counted twice
    double referenceSeconds = 0;
    bool interrupted = false;
    SpeedSummary speed;  // with --repeat 2 or more
    SweepPace pace;
    bool simulated = false;  // --sanitize: each run also carries the simulator's findings
};

// The document; records in the order they finished. devices[record.deviceSlot] is each run's device,
// and each device gets the verdict of its own runs.
nlohmann::ordered_json sweepJson(const SweepPlan& plan, const std::vector<DeviceInfo>& devices,
                                 const std::vector<RunRecord>& records, const SweepFacts& facts);

// The document of a sweep that stopped before any run (a build failure, an
// unknown kernel, no platform...): verdict "error", the error as the one line
// on standard error says it, the build log when there is one, and what is
// known: the setting from facts and the devices opened so far (maybe none).
nlohmann::ordered_json errorJson(const SweepFacts& facts, const std::vector<DeviceInfo>& devices,
                                 const std::string& error, const std::string& buildLog);

}  // namespace kernelsweep
