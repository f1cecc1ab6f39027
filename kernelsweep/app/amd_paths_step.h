#pragma once
// The AMD paths of the source on the opened devices: the lines only AMD's
// targets compile, and, where the prelude lets the check devices run them, the
// devices opened again with the prelude before the source.

#include <memory>
#include <string>
#include <vector>

#include "kernelsweep/amd_paths/amd_path_analysis.h"
#include "kernelsweep/device/sweep_devices.h"
#include "kernelsweep/plan/command_line.h"
#include "kernelsweep/plan/run_plan.h"

namespace kernelsweep {

// devices is open with setup's source; it is replaced, through openDevices,
// when the prelude is used. When some kernels' code differs under the second
// AMD target's macros, secondDevices is opened with that target's prelude for
// their runs (paths.secondTargetKernels names them; where the devices refuse
// that build, the list is empty again and a fallback says why). Returns false
// when the devices could not be opened again (failure says why; devices is
// then empty).
bool prepareAmdPaths(const CommandLine& options, const SweepSetup& setup, const DeviceOpener& openDevices,
                     std::unique_ptr<SweepDevices>& devices, std::unique_ptr<SweepDevices>& secondDevices,
                     amd_paths::AmdPaths& paths, SetupReport& failure);

// What a device that does not run AMD's paths itself builds: the first AMD
// target's prelude where the paths call for it, then the user's text. Only the
// first target's macros are used; lines only the second's choose stay named.
struct AmdPrelude {
    amd_paths::AmdPaths paths;
    std::string sourceText;     // the text to build
    unsigned preludeLines = 0;  // physical lines before the user's first; 0 without a prelude
};

// Gives each run of a kernel whose sub-groups the prelude emulates the size
// they have under its macro set.
void markSubGroupRuns(const amd_paths::AmdPaths& paths, SweepPlan& plan);

// True when a device's compiler defines AMD's media operations itself (an AMD
// GPU): it runs the AMD paths, and no prelude may stand in for them.
bool runsAmdPathsItself(const DeviceInfo& device);

// The paths of sourceText (named sourcePath) on a device whose compiler view
// gives, and the text to build with them.
AmdPrelude choosePrelude(const std::string& sourcePath, const std::string& sourceText,
                         const std::string& buildOptions, const amd_paths::CheckDeviceView& view);

// The same source once the device refused the build with the prelude
// (buildLog its log): no prelude, every AMD-only range named with the
// device's first error.
AmdPrelude withoutPrelude(const std::string& sourcePath, const std::string& sourceText,
                          const std::string& buildOptions, const amd_paths::CheckDeviceView& view,
                          const std::string& buildLog);

}  // namespace kernelsweep
