#pragma once
// --search --reference: the host's search of a nonce range, one line per
// nonce (or per solution, with --target) on standard output, no device.

#include "kernelsweep/plan/command_line.h"

namespace kernelsweep {

// Derives the chosen dataset (with progress on a terminal), searches the
// range and prints it. 0 when everything was written, 2 when it could not be.
int runSearchReference(const CommandLine& options);

}  // namespace kernelsweep
