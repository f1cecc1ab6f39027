#pragma once
// Hints that only the runs of one kernel on one device taken together show:
// a kernel that passes on every generated Cache (Words made of 15-bit values)
// and fails on a real one (full-range Words), or passes on small Caches and
// fails on larger ones.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "kernelsweep/check/run_hints.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

// What the cross-run hints look at in one finished run.
struct RunDigest {
    unsigned device = 0;
    std::string kernel;
    CacheChoice cache;
    bool failedToRun = false;  // an error instead of items
    std::uint64_t checked = 0;
    std::uint64_t matching = 0;
    std::uint64_t unwritten = 0;
    bool hasRunHint = false;  // a hint of its own already explains it
};

// (run index, hint) for every run that gets a cross-run hint.
std::vector<std::pair<std::size_t, Hint>> findSweepHints(const std::vector<RunDigest>& runs);

}  // namespace kernelsweep
