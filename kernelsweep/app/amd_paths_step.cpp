#include "kernelsweep/app/amd_paths_step.h"

#include "kernelsweep/amd_paths/prelude.h"

namespace kernelsweep {
namespace {

using amd_paths::AmdPathRequest;
using amd_paths::AmdPaths;

// A device whose compiler defines AMD's media operations itself is an AMD GPU:
// it runs the AMD paths, and no prelude may stand in for them.
bool runsAmdPathsItself(const DeviceInfo& device) {
    return (" " + device.extensions + " ").find(std::string(" ") + amd_paths::kMediaOps + " ") != std::string::npos;
}

std::string firstLineWith(const std::string& log, const std::string& part) {
    std::size_t at = log.find(part);
    if (at == std::string::npos) return log.substr(0, log.find('\n'));
    const std::size_t begin = log.rfind('\n', at);
    const std::size_t end = log.find('\n', at);
    return log.substr(begin == std::string::npos ? 0 : begin + 1, end == std::string::npos ? end : end - begin - 1);
}

}  // namespace

bool prepareAmdPaths(const CommandLine& options, const SweepSetup& setup, const DeviceOpener& openDevices,
                     std::unique_ptr<SweepDevices>& devices, std::unique_ptr<SweepDevices>& secondDevices,
                     AmdPaths& paths, SetupReport& failure) {
    const std::vector<DeviceInfo>& opened = devices->devices();
    if (opened.empty()) return true;
    for (const DeviceInfo& device : opened)
        if (runsAmdPathsItself(device)) {
            paths.notCompared = "device " + std::to_string(device.index) + " compiles AMD's paths itself";
            return true;
        }
    // The devices of one selection share a platform; the first one's compiler stands for all.
    AmdPathRequest request{options.source,
                           setup.sourceText,
                           setup.buildOptions,
                           {opened.front().openclCVersion, opened.front().extensions}};
    request.kernels = options.kernels;
    const amd_paths::Clang15 clang;
    paths = amd_paths::analyzeAmdPaths(request, clang);
    if (paths.features == 0) return true;

    SweepSetup withPrelude = setup;
    const amd_paths::Prelude prelude =
        amd_paths::makePrelude(amd_paths::amdTargets().front(), paths.features, options.source);
    withPrelude.sourceText = amd_paths::withPrelude(prelude, setup.sourceText);
    devices.reset();
    devices = openDevices(withPrelude, failure);
    if (devices && !paths.secondTargetKernels.empty()) {
        const amd_paths::TargetFacts& second = amd_paths::targetFacts(amd_paths::amdTargets()[1]);
        SweepSetup withSecond = withPrelude;
        withSecond.sourceText = amd_paths::withPrelude(
            amd_paths::makePrelude(second.target, paths.features, options.source), setup.sourceText);
        withSecond.kernels = paths.secondTargetKernels;
        SetupReport secondFailure;
        secondDevices = openDevices(withSecond, secondFailure);
        if (!secondDevices) {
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
    if (failure.failure != SetupFailure::buildFailed) return false;
    // The device itself refused what its stand-in compiler took: no prelude at all.
    const std::string reason = "the device's build with the prelude: " + firstLineWith(failure.buildLog, "error");
    request.allowedFeatures = 0;
    paths = amd_paths::analyzeAmdPaths(request, clang);
    for (amd_paths::NotRunRange& range : paths.notRunHere)
        if (range.reason.empty()) range.reason = "not emulated, " + reason;
    paths.fallbacks.push_back("no prelude: " + reason);
    failure = SetupReport{};
    devices = openDevices(setup, failure);
    return devices != nullptr;
}

}  // namespace kernelsweep
