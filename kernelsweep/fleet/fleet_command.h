#pragma once
// The fleet's two commands: `kernelsweep merge FILE|DIR...` puts many sweeps'
// JSON documents together into one report (and into the run history with
// --history), `kernelsweep history FILE.db` reads that history back.

#include <optional>

namespace kernelsweep {

// The exit status when argv names one of the two commands (argv[1] is
// "merge" or "history"), nothing otherwise.
std::optional<int> runFleetCommandIfAsked(int argc, char** argv);

}  // namespace kernelsweep
