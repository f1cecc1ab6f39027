#pragma once
// What --sanitize adds to a run's report: the simulator's findings, the build
// used when it differs from the user's, and runs the simulator could not run.

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "kernelsweep/check/run_record.h"

namespace kernelsweep {

// The lines under a run line (each starting with two spaces): the build used
// when it differs from the user's, then each finding with its place, count,
// first work-item (both for a race) and source text. Empty for a run on a real
// device.
std::string simulatorLines(const RunRecord& record);

// "32" for a work-item of one dimension, "(32,1,0)" otherwise.
std::string idText(const std::array<std::uint64_t, 3>& ids);

// A finding as JSON: kind, file, line, column, source, count, work_item
// ({global, local, group}) and, for a race, second ({line, column, source,
// work_item}).
nlohmann::ordered_json findingJson(const Finding& finding);

// Adds to sweepJson's document (its runs in the order of records) each run's
// findings, the build options used on the simulator (null when the user's) and
// why, and why a run was not simulated.
void addSimulatorRunFields(nlohmann::ordered_json& document, const std::vector<RunRecord>& records);

}  // namespace kernelsweep
