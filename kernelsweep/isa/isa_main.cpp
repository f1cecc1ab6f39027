// kernelsweep-isa: the offline compile of kernelsweep --isa, in a program of
// its own. AMD's code object manager brings its own LLVM, which cannot share a
// process with the LLVM of an OpenCL implementation such as PoCL (both
// register the same global options, and the second one aborts); kernelsweep
// therefore starts this program for --isa and never loads the manager itself.

#include <cstdio>

#include "kernelsweep/exit_status.h"
#include "kernelsweep/isa/isa_command.h"
#include "kernelsweep/plan/command_line.h"
#include "opencl_host/diagnostics.h"

int main(int argc, char** argv) {
    opencl_host::setProgramName("kernelsweep");
    const kernelsweep::ParsedCommandLine parsed = kernelsweep::parseCommandLine(argc, argv);
    if (parsed.outcome != kernelsweep::ParseOutcome::run || parsed.options.isaTargets.empty()) {
        opencl_host::diagnose("kernelsweep-isa is started by kernelsweep --isa");
        return kernelsweep::kExitUsage;
    }
    return kernelsweep::runIsa(parsed.options);
}
