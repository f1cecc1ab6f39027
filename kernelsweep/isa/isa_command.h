#pragma once
// --isa: the source compiled offline for AMD GPU targets, with kernelsweep's
// own options (source, build options, kernels, local size, JSON) passed on.

#include "kernelsweep/plan/command_line.h"

namespace kernelsweep {

// Runs the ISA report; returns its exit status, or 2 when the report or the
// JSON could not be written.
int runIsa(const CommandLine& options);

}  // namespace kernelsweep
