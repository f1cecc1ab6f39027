#pragma once
// The program's two roads after the command line: a sweep over devices, and
// --reference. Each returns the exit status: 0 every item matches, 1 anything
// differs or was written outside, 2 the sweep could not start or its report
// could not be written, 130 stopped by SIGINT.

#include <atomic>
#include <string>

#include "kernelsweep/exit_status.h"
#include "kernelsweep/plan/command_line.h"

namespace kernelsweep {

// Opens the devices, runs the plan on all of them with the host reference
// derived alongside, prints run lines as runs finish, then the verdicts and
// the JSON. Stops starting launches once stop is set.
int runSweep(const CommandLine& options, const std::atomic<bool>& stop);

// For a source that does not exist: where it was looked for and how to name
// another, since the default name is read from the current folder; empty
// otherwise.
std::string missingSourceHint(const std::string& source);

// Prints the host's items of the range over the chosen Cache on standard output.
int runReference(const CommandLine& options);

}  // namespace kernelsweep
