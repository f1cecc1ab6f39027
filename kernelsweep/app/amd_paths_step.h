#pragma once
// The AMD paths of the source on the opened devices: the lines only AMD's
// targets compile, and, where the prelude lets the check devices run them, the
// devices opened again with the prelude before the source.

#include <memory>

#include "kernelsweep/amd_paths/amd_path_analysis.h"
#include "kernelsweep/device/sweep_devices.h"
#include "kernelsweep/plan/command_line.h"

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

}  // namespace kernelsweep
