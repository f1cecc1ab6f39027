#pragma once
// The program's two roads after the command line: a sweep over devices, and
// --reference. Each returns the exit status: 0 every item matches, 1 anything
// differs or was written outside, 2 the sweep could not start or its report
// could not be written, 130 stopped by SIGINT.

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kernelsweep/device/sweep_devices.h"
#include "kernelsweep/exit_status.h"
#include "kernelsweep/plan/command_line.h"
#include "kernelsweep/report/reporter.h"

namespace kernelsweep {

// What a sweep runs on and reports to, beside what the command line names.
struct SweepEnvironment {
    DeviceOpener openDevices;     // empty: DeviceSweep::open, the worker processes over OpenCL
    std::FILE* report = nullptr;  // the text report's stream; null: reportStream(options)
    std::vector<std::shared_ptr<Reporter>> reporters;  // heard too, after the command line's
    // Set (by a second SIGINT) to abandon the launches in progress: the runs
    // that finished are still reported, as interrupted. Null: never.
    const std::atomic<bool>* quit = nullptr;
};

// Opens the devices, runs the plan on all of them with the host reference
// derived alongside, and hands the runs to the reporters as they finish, then
// the whole result. Stops starting launches once stop is set, and says on
// standard error what it still waits for.
int runSweep(const CommandLine& options, const std::atomic<bool>& stop, const SweepEnvironment& environment = {});

// For a source that does not exist: where it was looked for and how to name
// another, since the default name is read from the current folder; empty
// otherwise.
std::string missingSourceHint(const std::string& source);

// Prints the host's items of the range over the chosen Cache on standard output.
int runReference(const CommandLine& options);

}  // namespace kernelsweep
