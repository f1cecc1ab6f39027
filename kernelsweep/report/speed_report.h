#pragma once
// The speed figures of a sweep as text and JSON: the table of repeated
// passes, each kernel against the first, and the closing line on who set the
// pace. The figures come computed (check/speed_stats.h, check/sweep_pace.h).

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernelsweep/check/speed_stats.h"
#include "kernelsweep/check/sweep_pace.h"
#include "kernelsweep/plan/run_plan.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

// A positive number to three significant digits with a unit prefix: "512", "65.8 k", "1.70 M".
std::string rateFigure(double value);

// A ratio to three significant digits: "1.73", "0.982", "12.3".
std::string ratioText(double ratio);

// The table (a heading, then one line per row, the rows too short to time
// marked) and one comparison line per kernel and scenario:
// "Init2: 1.73× Init1 (1.69–1.78) on across-cache-end, 5 passes". Empty when
// there are no rows. repeat is the passes planned; after an interruption the
// heading says that the figures cover the passes that finished.
std::string speedLines(const SpeedSummary& speed, const SweepPlan& plan, const std::vector<DeviceInfo>& devices,
                       unsigned repeat, bool interrupted);

// "host-bound: the devices waited 2.31 s for the host's items, the host 0.02 s
// for the devices;" and, indented on a second line so that both stay within
// 120 columns, "the host derives 1.70 M items/s on 2 cores", or
// "device-bound: ...;" and "device 0 checks 80.4 k items/s".
std::string paceLine(const SweepPace& pace, const std::vector<DeviceInfo>& devices);

// The JSON "speed", "comparisons" and "pace".
nlohmann::ordered_json speedJson(const SpeedSummary& speed, const SweepPlan& plan,
                                 const std::vector<DeviceInfo>& devices);
nlohmann::ordered_json comparisonsJson(const SpeedSummary& speed, const SweepPlan& plan,
                                       const std::vector<DeviceInfo>& devices);
nlohmann::ordered_json paceJson(const SweepPace& pace, const std::vector<DeviceInfo>& devices);

}  // namespace kernelsweep
