#pragma once
// Which sweep runs: the source, its kernels and their build options, the
// devices and the passes. The command line holds it (CommandLine::sweep) and
// the sweep's result carries it (SweepSetting::sweep), so that the session and
// every report read these options from one record, declared here once.

#include <string>
#include <vector>

#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

struct SweepOptions {
    std::string source = "kernels.cl";                      // OpenCL C source file
    std::vector<std::string> kernels = {"Init1", "Init2"};  // kernel names, in order
    std::string buildOptions = kDefaultBuildOptions;        // passed to the compiler as they are
    DeviceSelection selection;                              // platform, device and type as typed
    unsigned repeat = 1;                                    // --repeat: passes over every run
};

}  // namespace kernelsweep
