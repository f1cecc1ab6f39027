#pragma once
// SIGINT during a sweep: the first one asks the sweep to stop after the
// launches in progress; a second one ends the program at once, as usual.

#include <atomic>

namespace kernelsweep {

// Installs the handler and returns the flag it sets.
const std::atomic<bool>& installInterruptFlag();

}  // namespace kernelsweep
