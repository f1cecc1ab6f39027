#pragma once
// The one place that decides every launch's shape: the scenarios fitted to the
// devices' limits (a Cache a device cannot hold, a work-group size above its
// largest), --local against the kernels' declared sizes, each kernel's local
// size per scenario under the scenario's shape policy, and the plan of runs
// and slices. Everything after reads PlannedRun::local.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kernelsweep/plan/command_line.h"
#include "kernelsweep/plan/run_plan.h"
#include "kernelsweep/plan/scenarios.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

// How the scenarios were chosen: the whole battery, battery scenarios by name, or one range.
enum class ScenarioChoice { battery, named, range };

ScenarioChoice scenarioChoice(const CommandLine& options);

// What a plan is fitted to.
struct PlanLimits {
    std::vector<DeviceInfo> devices;  // each with its kernels' figures, in the order of the kernels
    ScenarioChoice choice = ScenarioChoice::battery;
    std::optional<std::uint32_t> localAsked;  // --local
    unsigned repeat = 1;
    std::uint32_t sliceItems = kSliceItems;
    BuildVariant build = BuildVariant::plain;  // how the devices' program was built, for every run
    std::string macros;                        // the AMD target whose macros that build's prelude defines
    // Kernels that run once more under a second AMD target's macros, on
    // devices built with its prelude: their runs come after all the others.
    std::string secondMacros;
    std::vector<std::string> secondKernels;
    // The program is built as OpenCL C 2.0 or later, which launches with a
    // smaller last work-group need.
    bool openclC2 = true;
};

struct FittedPlan {
    SweepPlan plan;
    std::string notes;  // "note: scenario ... left out: ..." lines, each ending in "\n"
    std::string error;  // not empty: the sweep cannot run, in one line; plan is then empty
};

// A battery scenario whose Cache a device cannot hold, or whose non-uniform
// launch a device or the build cannot make, is left out with a note; a ceiling comes down to the smallest device's largest work-group; a
// Cache the command line chose, a work-group size above a device's largest,
// an explicit --local a kernel's declaration forbids, or more slices than a
// sweep holds, is an error. The second macro set's runs follow the others,
// over the same scenarios, with host ranges of their own.
FittedPlan fitPlan(std::vector<Scenario> scenarios, const std::vector<std::string>& kernels, const PlanLimits& limits);

// The plan of scenarios already fitted (the simulator's, whose limits its
// session checks itself): each kernel's local size per scenario from its
// figures on the devices, under each scenario's shape policy, as fitPlan gives.
SweepPlan shapePlan(std::vector<Scenario> scenarios, const std::vector<std::string>& kernels,
                    const std::vector<DeviceInfo>& devices, unsigned repeat, std::uint32_t sliceItems = kSliceItems);

}  // namespace kernelsweep
