#pragma once
// SIGINT during a sweep: the first one asks the sweep to stop after the
// launches in progress and says so on standard error at once; a second one
// ends the program at once, as usual. A sweep that stopped for SIGINT ends by
// the signal itself once its report is out, so that the shell around it sees
// a program killed by SIGINT (status 130) and stops a loop or script too.

#include <atomic>

namespace kernelsweep {

// Installs the handler and returns the flag it sets.
const std::atomic<bool>& installInterruptFlag();

// The line the handler writes on standard error, without the program's name.
constexpr const char* kInterruptNotice = "finishing the launch in progress; Ctrl-C again to quit";

// Flushes standard output and error, then ends the program by SIGINT with its
// default action. Returns status (130) only if the signal did not end it.
int endBySigint(int status);

}  // namespace kernelsweep
