#pragma once
// kernelsweep --search: Search kernels run over the search battery (or one
// nonce range) on every selected device, each launch's solutions checked
// against the host's search, with hints, the hash rate beside the device's
// page-read bound, a verdict and an exit status.

#include <atomic>

#include "kernelsweep/plan/command_line.h"

namespace kernelsweep {

// 0 when every run passes, 1 when one fails, 2 when nothing could run,
// 130 when stop was set.
int runSearchSweep(const CommandLine& options, const std::atomic<bool>& stop);

}  // namespace kernelsweep
