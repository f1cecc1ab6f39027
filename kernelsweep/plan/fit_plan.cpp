/*
 * Fits the planned scenarios to the devices' limits and turns them into a sweep plan. fitPlan
 * first shrinks or drops scenarios: it lowers work-group sizes, drops non-uniform launches the
 * build or a device cannot run, and drops Caches larger than a device's largest allocation. It
 * then refuses an explicit --local that a kernel's declared size forbids, and caps the number of
 * slices. Last, it plans the main kernels and an optional second set, appending the second set's
 * runs after the main ones. scenarioChoice decides whether a scenario that does not fit becomes an
 * error or only a note.
 */
#include "kernelsweep/plan/fit_plan.h"

#include <algorithm>

namespace kernelsweep {
namespace {

// Why launches whose last work-group is smaller cannot run, or empty: a device
// without non-uniform work-groups, or a program built as OpenCL C below 2.0
// (both would refuse the launch).
std::string nonUniformRefusal(const PlanLimits& limits) {
    // The first device lacking non-uniform work-groups is reported before the OpenCL C version is
    // checked; an empty string means such launches can run.
    for (const DeviceInfo& device : limits.devices)
        if (!device.nonUniformWorkGroups)
            return "device " + std::to_string(device.index) + " has no non-uniform work-groups";
    if (!limits.openclC2) return "the build options ask for OpenCL C below 2.0";
    return "";
}

// Fits every scenario to every device's limits (see fitPlan); false with the
// one-line reason in error.
bool fitScenarios(std::vector<Scenario>& scenarios, const PlanLimits& limits, std::string& notes,
                  std::string& error) {
    for (const DeviceInfo& device : limits.devices) {
        for (Scenario& scenario : scenarios) {
            // A maxWorkGroupSize of 0 counts as no known limit. Because each device lowers the
            // size in turn, a scenario allowed up to the limit ends at the smallest limit: devices
            // of 1024 and 256 leave 256.
            if (device.maxWorkGroupSize == 0 || scenario.localSize <= device.maxWorkGroupSize) continue;
            if (scenario.localUpToLimit) {
                scenario.localSize = static_cast<std::uint32_t>(device.maxWorkGroupSize);
                continue;
            }
            error = "--local: " + std::to_string(scenario.localSize) +
                    " is above the largest work-group size of device " + std::to_string(device.index) + " (\"" +
                    device.name + "\"), " + std::to_string(device.maxWorkGroupSize);
            return false;
        }
    }
    std::vector<Scenario> kept;
    for (const Scenario& scenario : scenarios) {
        // Non-uniform refusals are errors only for named scenarios; the battery and a range just
        // note them and drop the scenario.
        if (scenario.nonUniform) {
            const std::string why = nonUniformRefusal(limits);
            if (!why.empty()) {
                if (limits.choice == ScenarioChoice::named) {
                    error = "--scenario " + scenario.name + ": " + why;
                    return false;
                }
                notes += "note: non-uniform launches not checked: " + why + " (scenario " + scenario.name +
                         " left out)\n";
                continue;
            }
        }
        const DeviceInfo* tooSmall = nullptr;
        for (const DeviceInfo& device : limits.devices)
            if (cacheBytes(scenario.cache) > device.maxAllocBytes) tooSmall = &device;
        if (tooSmall == nullptr) {
            kept.push_back(scenario);
            continue;
        }
        const std::string sizes = "the " + describeCache(scenario.cache) + " takes " +
                                  std::to_string(cacheBytes(scenario.cache)) + " bytes, more than device " +
                                  std::to_string(tooSmall->index) + "'s largest allocation of " +
                                  std::to_string(tooSmall->maxAllocBytes) + " bytes";
        if (limits.choice == ScenarioChoice::named) {
            error = "--scenario " + scenario.name + ": " + sizes;
            return false;
        }
        if (limits.choice == ScenarioChoice::range) {
            // In a range, the Cache came from --epoch or --cache-items, so the error names the
            // option whose value set scenario.cache.epoch.
            error = std::string(scenario.cache.epoch ? "--epoch" : "--cache-items") + ": " + sizes;
            return false;
        }
        notes += "note: scenario " + scenario.name + " left out: " + sizes + "\n";
    }
    // The kept scenarios stay in their original order; dropped ones leave no gap.
    scenarios = kept;
    return true;
}

// An explicit --local that a kernel's reqd_work_group_size forbids: the device
// would refuse every launch. Returns false with the one-line reason in error.
bool localFitsDeclaredSizes(const std::vector<std::string>& kernels, const PlanLimits& limits, std::string& error) {
    if (!limits.localAsked || limits.devices.empty()) return true;
    // Only the first device's figures are checked, paired with kernels by position up to the
    // shorter list.
    const std::vector<KernelFigures>& figures = limits.devices.front().kernels;
    for (std::size_t k = 0; k < kernels.size() && k < figures.size(); ++k) {
        const std::uint64_t declared = figures[k].requiredWorkGroupSize;
        // A declared size of 0 means the kernel declares none.
        if (declared == 0 || declared == *limits.localAsked) continue;
        error = "--local: " + std::to_string(*limits.localAsked) + " is refused: kernel \"" + kernels[k] +
                "\" declares reqd_work_group_size(" + std::to_string(declared) + ") and runs only in work-groups of " +
                std::to_string(declared);
        return false;
    }
    return true;
}

// Each kernel's shape per scenario from its figures on every device: the
// largest size any declares, and the smallest largest work-group any allows.
LocalSizeRule localSizeRule(const std::vector<DeviceInfo>& devices) {
    // The rule keeps a reference to devices, so the vector must outlive it. For example, declared
    // sizes 0 and 64 give 64, and device limits 256, 0 and 1024 give 256.
    return [&devices](const Scenario& scenario, std::size_t k) {
        std::uint64_t declared = 0, limit = 0;
        for (const DeviceInfo& device : devices) {
            if (k >= device.kernels.size()) continue;
            declared = std::max(declared, device.kernels[k].requiredWorkGroupSize);
            const std::uint64_t most = device.kernels[k].maxWorkGroupSize;
            if (most > 0) limit = limit == 0 ? most : std::min(limit, most);
        }
        return localSizeFor(scenario, declared, limit);
    };
}

}  // namespace

ScenarioChoice scenarioChoice(const CommandLine& options) {
    // Giving any of the range options means the one range runs instead of the battery.
    if (!runsBattery(options)) return ScenarioChoice::range;
    return options.scenarios.empty() ? ScenarioChoice::battery : ScenarioChoice::named;
}

FittedPlan fitPlan(std::vector<Scenario> scenarios, const std::vector<std::string>& kernels, const PlanLimits& limits) {
    FittedPlan fitted;
    if (!fitScenarios(scenarios, limits, fitted.notes, fitted.error)) return fitted;
    if (!localFitsDeclaredSizes(kernels, limits, fitted.error)) return fitted;
    const std::uint64_t slices =
        countSlices(scenarios, kernels.size() + limits.secondKernels.size(), limits.repeat, limits.sliceItems);
    if (slices > kMaxPlannedSlices) {
        fitted.error = "--repeat: " + std::to_string(limits.repeat) + " passes make " + std::to_string(slices) +
                       " slices of at most " + std::to_string(limits.sliceItems) + " items, more than the " +
                       std::to_string(kMaxPlannedSlices) + " a sweep holds";
        return fitted;
    }
    SweepPlan second;
    if (!limits.secondKernels.empty()) {
        // The second set's kernels are some of the sweep's: each keeps its
        // place among them, which the devices' figures follow.
        std::vector<std::size_t> places;
        for (const std::string& kernel : limits.secondKernels)
            places.push_back(
                static_cast<std::size_t>(std::find(kernels.begin(), kernels.end(), kernel) - kernels.begin()));
        const LocalSizeRule rule = localSizeRule(limits.devices);
        second = planSweep(scenarios, limits.secondKernels, limits.repeat, limits.sliceItems,
                           [&](const Scenario& scenario, std::size_t k) { return rule(scenario, places[k]); });
        for (PlannedRun& run : second.runs) {
            // planSweep numbered the second set's runs from 0 within that set; this maps them back
            // to sweep-wide indices.
            run.kernelIndex = places[run.kernelIndex];
            run.macros = limits.secondMacros;
        }
    }
    // The main plan is built only after the second one, because it consumes scenarios by move.
    fitted.plan = shapePlan(std::move(scenarios), kernels, limits.devices, limits.repeat, limits.sliceItems);
    for (PlannedRun& run : fitted.plan.runs)
        run.macros = limits.macros;
    // The second set's macros, set earlier, survive because the main macros were assigned before
    // the append.
    appendPlan(fitted.plan, second);
    // Build settings are assigned after the append, so runs of both sets share them.
    for (PlannedRun& run : fitted.plan.runs)
        run.build = limits.build;
    return fitted;
}

SweepPlan shapePlan(std::vector<Scenario> scenarios, const std::vector<std::string>& kernels,
                    const std::vector<DeviceInfo>& devices, unsigned repeat, std::uint32_t sliceItems) {
    return planSweep(std::move(scenarios), kernels, repeat, sliceItems, localSizeRule(devices));
}

}  // namespace kernelsweep
