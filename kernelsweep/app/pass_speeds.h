#pragma once
// The speed of every finished pass of a sweep, as the speed statistics take it.

#include <vector>

#include "kernelsweep/check/run_record.h"
#include "kernelsweep/check/speed_stats.h"
#include "kernelsweep/plan/run_plan.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

// One PassSpeed per record that ran to its end and produced items; records cut
// short by SIGINT, and runs that failed to launch or lost their worker, have
// no honest time.
std::vector<PassSpeed> passSpeeds(const std::vector<RunRecord>& records, const SweepPlan& plan,
                                  const std::vector<DeviceInfo>& devices);

}  // namespace kernelsweep
