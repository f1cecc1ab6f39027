#pragma once
// Hints for search runs: the shape of one run's missed and false solutions,
// and what the runs of one kernel on one device show together (a fault that
// only some datasets or headers bring out). Like the item hints, they name a
// cause only once an isolated repeat shows the same shape.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kernelsweep/check/run_hints.h"
#include "kernelsweep/check/search_tally.h"

namespace kernelsweep {

// The hints one failed run's own solutions show, most specific first; none
// for a run that passed.
std::vector<Hint> findSearchHints(const SearchTally& tally);

// What the cross-run hints look at in one finished search run.
struct SearchRunDigest {
    unsigned device = 0;
    std::string kernel;
    std::uint64_t pages = 0;          // the dataset's pages of 128 bytes
    bool headerBytesDiffer = false;   // the header's 32 bytes are not all the same
    bool targetSelects = true;        // some nonce could fail the target (not the largest target)
    bool failedToRun = false;         // an error instead of a read-back
    bool passed = false;
    bool hasRunHint = false;          // a hint of its own already explains it
};

// (run index, hint) for every failed run that gets a cross-run hint.
std::vector<std::pair<std::size_t, Hint>> findSearchSweepHints(const std::vector<SearchRunDigest>& runs);

}  // namespace kernelsweep
