#pragma once
// --sanitize: each kernel once on Oclgrind's simulated device, with memory
// and data-race checks, its items checked against the host as in any run.

#include <atomic>

#include "kernelsweep/plan/command_line.h"

namespace kernelsweep {

// Runs the kernels of options on the simulator and prints the run lines with
// the simulator's findings, then the verdict. Exit status: 0 every run clean
// and every item right, 1 a finding or a wrong item, 2 a kernel the simulator
// cannot run, no Oclgrind, or anything that stops a sweep from starting, 130
// stopped by SIGINT.
int runSanitize(const CommandLine& options, const std::atomic<bool>& stop);

}  // namespace kernelsweep
