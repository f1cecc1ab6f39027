// kernelsweep: OpenCL dataset-item kernels run over many ranges, launch
// shapes, Caches and devices, every item checked against the host.

#include <cstdio>

#include "kernelsweep/app/interrupt_flag.h"
#include "kernelsweep/app/isa_launcher.h"
#include "kernelsweep/app/sanitize_session.h"
#include "kernelsweep/app/search_reference.h"
#include "kernelsweep/app/search_session.h"
#include "kernelsweep/app/sweep_session.h"
#include "kernelsweep/device/device_list.h"
#include "kernelsweep/device/worker_main.h"
#include "kernelsweep/exit_status.h"
#include "kernelsweep/fleet/fleet_command.h"
#include "kernelsweep/plan/command_line.h"
#include "opencl_host/diagnostics.h"

int main(int argc, char** argv) {
    // A worker is this program started again; it must not parse the user's command line.
    if (std::optional<int> workerStatus = kernelsweep::runWorkerIfAsked(argc, argv)) return *workerStatus;
    opencl_host::setProgramName("kernelsweep");
    // The fleet's commands read sweeps' documents and need no device.
    if (std::optional<int> fleetStatus = kernelsweep::runFleetCommandIfAsked(argc, argv)) return *fleetStatus;

    const kernelsweep::ParsedCommandLine parsed = kernelsweep::parseCommandLine(argc, argv);
    if (parsed.outcome == kernelsweep::ParseOutcome::usageError) {
        opencl_host::diagnose("%s%s", parsed.text.c_str(), parsed.helpExplains ? " (see --help)" : "");
        return kernelsweep::kExitUsage;
    }
    if (parsed.outcome == kernelsweep::ParseOutcome::printAndExit) {
        std::fputs(parsed.text.c_str(), stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            opencl_host::diagnose("cannot write to standard output");
            return kernelsweep::kExitUsage;
        }
        return kernelsweep::kExitPass;
    }

    const kernelsweep::CommandLine& options = parsed.options;
    if (options.list) {
        if (!kernelsweep::printDeviceList(stdout)) {
            opencl_host::diagnose("no OpenCL platform found");
            return kernelsweep::kExitUsage;
        }
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            opencl_host::diagnose("cannot write the device list");
            return kernelsweep::kExitUsage;
        }
        return kernelsweep::kExitPass;
    }
    if (options.reference)
        return options.search ? kernelsweep::runSearchReference(options) : kernelsweep::runReference(options);
    if (!options.isaTargets.empty()) return kernelsweep::runIsaProgram(argc, argv);
    int status = 0;
    if (options.search) {
        status = kernelsweep::runSearchSweep(options, kernelsweep::installInterruptFlag());
    } else if (options.sanitize) {
        status = kernelsweep::runSanitize(options, kernelsweep::installInterruptFlag());
    } else {
        // A second Ctrl-C abandons the launches in progress and still writes the reports.
        const kernelsweep::InterruptFlags flags = kernelsweep::installInterruptFlags();
        kernelsweep::SweepEnvironment environment;
        environment.quit = &flags.quit;
        status = kernelsweep::runSweep(options, flags.stop, environment);
    }
    return status == kernelsweep::kExitInterrupted ? kernelsweep::endBySigint(status) : status;
}
