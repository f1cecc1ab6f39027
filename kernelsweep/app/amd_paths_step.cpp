/*
 * Decides whether a sweep builds the AMD prelude before the user's source, and opens the devices
 * to match. prepareAmdPaths analyses once with the first device's view for all devices and reopens
 * the devices with the first target's prelude. For kernels that differ under the second target, it
 * opens a second set. When a device refuses a prelude build, it falls back to an analysis without
 * those kernels, or without any prelude, and records the device's first error line. choosePrelude
 * and withoutPrelude do the same for one device view without opening anything.
 */
#include "kernelsweep/app/amd_paths_step.h"

#include <algorithm>

#include "kernelsweep/amd_paths/prelude.h"

namespace kernelsweep {
namespace {

using amd_paths::AmdPathRequest;
using amd_paths::AmdPaths;

std::string firstLineWith(const std::string& log, const std::string& part) {
    std::size_t at = log.find(part);
    if (at == std::string::npos) return log.substr(0, log.find('\n'));
    const std::size_t begin = log.rfind('\n', at);
    const std::size_t end = log.find('\n', at);
    // Example: for "warning: a\nerror: b\n" the match is at 11, begin 10 and end 19, giving the 8
    // characters "error: b". On the first line begin is npos, and end - begin - 1 wraps round to
    // end.
    return log.substr(begin == std::string::npos ? 0 : begin + 1, end == std::string::npos ? end : end - begin - 1);
}

}  // namespace

void markSubGroupRuns(const amd_paths::AmdPaths& paths, SweepPlan& plan) {
    // Runs whose macros name no known target, or whose kernel is not listed, keep their
    // subGroupSize.
    if (!(paths.features & amd_paths::kSubGroups)) return;
    for (PlannedRun& run : plan.runs) {
        const amd_paths::TargetFacts* target = amd_paths::targetNamed(run.macros);
        const auto& kernels = paths.subGroupKernels;
        if (target && std::find(kernels.begin(), kernels.end(), run.kernel) != kernels.end())
            run.subGroupSize = target->waveSize;
    }
}

bool runsAmdPathsItself(const DeviceInfo& device) {
    // Spaces around both the list and the name mean only a whole entry matches, not one that
    // merely contains the name.
    return (" " + device.extensions + " ").find(std::string(" ") + amd_paths::kMediaOps + " ") != std::string::npos;
}

AmdPrelude choosePrelude(const std::string& sourcePath, const std::string& sourceText,
                         const std::string& buildOptions, const amd_paths::CheckDeviceView& view) {
    AmdPrelude chosen;
    const AmdPathRequest request{sourcePath, sourceText, buildOptions, view};
    chosen.paths = amd_paths::analyzeAmdPaths(request, amd_paths::Clang15());
    chosen.sourceText = sourceText;
    // Without features the text stays the user's and preludeLines stays 0.
    if (chosen.paths.features == 0) return chosen;
    const amd_paths::Prelude prelude =
        amd_paths::makePrelude(amd_paths::amdTargets().front(), chosen.paths.features, sourcePath);
    chosen.sourceText = amd_paths::withPrelude(prelude, chosen.paths.sourceAfterPrelude(sourceText));
    chosen.preludeLines = prelude.physicalLines;
    return chosen;
}

AmdPrelude withoutPrelude(const std::string& sourcePath, const std::string& sourceText,
                          const std::string& buildOptions, const amd_paths::CheckDeviceView& view,
                          const std::string& buildLog) {
    AmdPrelude plain;
    const std::string reason = "the device's build with the prelude: " + firstLineWith(buildLog, "error");
    AmdPathRequest request{sourcePath, sourceText, buildOptions, view};
    // With allowedFeatures 0, each range the analysis leaves without a reason gets one naming the
    // device's first error.
    request.allowedFeatures = 0;
    plain.paths = amd_paths::analyzeAmdPaths(request, amd_paths::Clang15());
    for (amd_paths::NotRunRange& range : plain.paths.notRunHere)
        if (range.reason.empty()) range.reason = "not emulated, " + reason;
    plain.paths.fallbacks.push_back("no prelude: " + reason);
    plain.sourceText = sourceText;
    return plain;
}

bool prepareAmdPaths(const CommandLine& options, const SweepSetup& setup, const DeviceOpener& openDevices,
                     std::unique_ptr<SweepDevices>& devices, std::unique_ptr<SweepDevices>& secondDevices,
                     AmdPaths& paths, SetupReport& failure) {
    const std::vector<DeviceInfo>& opened = devices->devices();
    // If nothing is open, or any device runs AMD's paths itself, devices are left as they are and
    // the step succeeds.
    if (opened.empty()) return true;
    for (const DeviceInfo& device : opened)
        if (runsAmdPathsItself(device)) {
            paths.notCompared = "device " + std::to_string(device.index) + " compiles AMD's paths itself";
            return true;
        }
    // The devices of one selection share a platform; the first one's compiler stands for all.
    AmdPathRequest request{options.sweep.source,
                           setup.sourceText,
                           setup.buildOptions,
                           {opened.front().openclCVersion, opened.front().extensions}};
    request.kernels = options.sweep.kernels;
    const amd_paths::Clang15 clang;
    paths = amd_paths::analyzeAmdPaths(request, clang);
    if (paths.features == 0) return true;

    SweepSetup withPrelude = setup;
    const amd_paths::Prelude prelude =
        amd_paths::makePrelude(amd_paths::amdTargets().front(), paths.features, options.sweep.source);
    withPrelude.sourceText = amd_paths::withPrelude(prelude, paths.sourceAfterPrelude(setup.sourceText));
    // The old devices are released before the prelude's are opened; a failed open leaves devices
    // empty.
    devices.reset();
    devices = openDevices(withPrelude, failure);
    // The second set is tried only after the first has reopened.
    if (devices && !paths.secondTargetKernels.empty()) {
        const amd_paths::TargetFacts& second = amd_paths::targetFacts(amd_paths::amdTargets()[1]);
        SweepSetup withSecond = withPrelude;
        withSecond.sourceText = amd_paths::withPrelude(
            amd_paths::makePrelude(second.target, paths.features, options.sweep.source),
            paths.sourceAfterPrelude(setup.sourceText));
        withSecond.kernels = paths.secondTargetKernels;
        SetupReport secondFailure;
        secondDevices = openDevices(withSecond, secondFailure);
        if (!secondDevices) {
            // A failure other than a build failure ends the step: failure takes the second open's
            // report, and the first devices are dropped too.
            if (secondFailure.failure != SetupFailure::buildFailed) {
                failure = secondFailure;
                devices.reset();
                return false;
            }
            // Its lines stay named, as the analysis without the kernels gives them.
            const std::string reason = second.name + "'s macros not run: the device's build: " +
                                       firstLineWith(secondFailure.buildLog, "error");
            request.kernels.clear();
            paths = amd_paths::analyzeAmdPaths(request, clang);
            paths.fallbacks.push_back(reason);
        }
    }
    if (devices) return true;
    // A failed build with the prelude gets one more try, with the user's source alone; any other
    // failure stops here.
    if (failure.failure != SetupFailure::buildFailed) return false;
    // The device itself refused what its stand-in compiler took: no prelude at all.
    paths = withoutPrelude(options.sweep.source, setup.sourceText, setup.buildOptions, request.device, failure.buildLog).paths;
    // The refused build's report is cleared, so failure holds only the outcome of the plain open.
    failure = SetupReport{};
    devices = openDevices(setup, failure);
    return devices != nullptr;
}

}  // namespace kernelsweep
