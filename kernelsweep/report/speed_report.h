#pragma once
// The speed figures of a sweep as text and JSON: the table of repeated
// passes, each kernel against the first, and the closing line on who set the
// pace. The figures come computed (check/speed_stats.h, check/sweep_pace.h).

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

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
// marked), a warning per row with passes that stand out, and the lines of each
// comparison (comparisonLines). Empty when there are no rows. repeat is the passes planned; after an interruption the
// heading says that the figures cover the passes that finished.
std::string speedLines(const SpeedSummary& speed, const SweepPlan& plan, const std::vector<DeviceInfo>& devices,
                       unsigned repeat, bool interrupted);

// One comparison in words: "Init2: 1.73× Init1 on wide-launch, 6 passes: faster"
// (or "no verdict (...)" saying why), then, indented, the median of the ratios
// pass by pass with its interval and confidence, their least, greatest and σ,
// the two launch shapes where they differ, and a warning of ratios that stand out.
// device is "" or " device N".
std::string comparisonLines(const SpeedComparison& comparison, const std::string& scenario,
                            const std::string& device);

// The ratio a comparison leads with: the median of its pass-by-pass ratios
// (the one its interval and verdict are about), or, with no pairs, the ratio
// of the median rates.
double headlineRatio(const SpeedComparison& comparison);

// "faster", "slower", "no clear difference", or "no verdict (5 passes give at most 93.75 %; 95 % needs 6)".
std::string comparisonVerdictText(const SpeedComparison& comparison);

// "Init2 at local 64 (reqd_work_group_size), Init1 at 256".
std::string shapesText(const SpeedComparison& comparison);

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
