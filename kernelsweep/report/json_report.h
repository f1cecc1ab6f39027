#pragma once
// The whole result of a sweep as JSON: the setting, the devices, the
// scenarios and every run.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kernelsweep/check/sweep_result.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

// The document of a sweep that ran; its records in the order they finished,
// each device with its verdict.
nlohmann::ordered_json sweepJson(const SweepResult& result);

// The document of a sweep that stopped before any run (a build failure, an
// unknown kernel, no platform...): verdict "error", the error as the one line
// on standard error says it, the build log when there is one, and what is
// known: the setting and the devices opened so far (maybe none). A kind
// that is not empty ("search") is named after the setting, where the
// document of such a sweep that ran names it.
nlohmann::ordered_json errorJson(const SweepSetting& setting, const std::vector<DeviceInfo>& devices,
                                 const std::string& error, const std::string& buildLog,
                                 const std::string& kind = "");

}  // namespace kernelsweep
