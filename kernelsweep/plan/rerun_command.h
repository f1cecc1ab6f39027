#pragma once
// The command line that runs one run of a sweep again, by itself.

#include <string>
#include <vector>

#include "kernelsweep/plan/command_line.h"

namespace kernelsweep {

// The words of a command that repeats one run alone: the same program, source,
// build options, platform, device type and time limit, the run's device by its
// index, its kernel only, its battery scenario (or the same range and Cache),
// the same --local, one pass and no report files. scenario is the battery
// scenario's name; it is ignored for a sweep over a range of its own.
std::vector<std::string> rerunWords(const CommandLine& options, const std::string& kernel, unsigned deviceIndex,
                                    const std::string& scenario);

// The same, for --sanitize's one simulated run of a kernel.
std::vector<std::string> resanitizeWords(const CommandLine& options, const std::string& kernel);

}  // namespace kernelsweep
