#pragma once
// SIGINT during a sweep: the first one asks the sweep to stop after the
// launches in progress and says so on standard error at once. A second one
// ends the program at once, as usual; or, for a sweep that writes its report
// even then (installInterruptFlags), abandons the launches in progress, so
// that the runs that finished are reported, and a third one ends the program
// at once. A sweep that stopped for SIGINT ends by the signal itself once its
// report is out, so that the shell around it sees a program killed by SIGINT
// (status 130) and stops a loop or script too.

#include <atomic>

namespace kernelsweep {

// Installs the handler and returns the flag the first SIGINT sets.
const std::atomic<bool>& installInterruptFlag();

// What SIGINT sets for a sweep that reports after a second one.
struct InterruptFlags {
    const std::atomic<bool>& stop;  // the first SIGINT: no further launch starts
    const std::atomic<bool>& quit;  // the second: the launches in progress are abandoned
};

// Installs the handler of a sweep that reports after a second SIGINT too.
InterruptFlags installInterruptFlags();

// The lines the handler writes on standard error, without the program's name.
constexpr const char* kInterruptNotice = "finishing the launch in progress; Ctrl-C again to quit";
constexpr const char* kQuitNotice =
    "ending the launches in progress; reporting the runs that finished; Ctrl-C again to quit at once";

// Flushes standard output and error, then ends the program by SIGINT with its
// default action. Returns status (130) only if the signal did not end it.
int endBySigint(int status);

}  // namespace kernelsweep
