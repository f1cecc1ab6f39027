/*
 * Folds what a simulator worker wrote during a launch into the launch's error: refused calls and a
 * fatal stop are appended and echoed with the kernel's name, and other lines are relayed as they
 * are.
 */
#include "kernelsweep/app/worker_output.h"

#include "kernelsweep/check/simulator_log.h"
#include "opencl_host/diagnostics.h"

namespace kernelsweep {

std::string launchErrorWithWorkerOutput(const std::string& error, const std::string& workerOutput,
                                        const std::string& kernel, const std::string& file) {
    if (workerOutput.empty()) return error;
    const WorkerOutput output = readWorkerOutput(workerOutput, file);
    for (const std::string& line : output.otherLines) opencl_host::diagnose("worker: %s", line.c_str());
    std::string withSaid = error;
    const auto add = [&](const std::string& said, const std::string& added) {
        opencl_host::diagnose("%s: %s", kernel.c_str(), said.c_str());
        // The "; " goes in only after existing text, so an empty error yields just the added text.
        if (!added.empty()) withSaid += (withSaid.empty() ? "" : "; ") + added;
    };
    for (const RefusedCall& call : output.refusedCalls) {
        // When the simulator refused the call the worker's error names, only its reason is new there.
        const bool named = !error.empty() && !call.function.empty() &&
                           error.find("from " + call.function) != std::string::npos;
        // If the error already reads "from <function>", only the simulator's reason is appended,
        // or nothing without one; standard error still gets the full refusal.
        add(refusedCallText(call),
            !named ? refusedCallText(call) : call.reason.empty() ? "" : "the simulator says: " + call.reason);
    }
    if (!output.fatalError.empty()) {
        const std::string stop = "the simulator stopped: " + output.fatalError;
        add(stop, stop);
    }
    return withSaid;
}

}  // namespace kernelsweep
