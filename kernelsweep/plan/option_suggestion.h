#pragma once
// The option or name a mistyped one most likely meant, for "did you mean" in the error.

#include <string>
#include <vector>

namespace kernelsweep {

// Among options (spelt with their dashes, "--count", "-s"), the one closest to
// typed: the only one typed is the start of, or else the nearest by edits
// (insertions, deletions, substitutions, swaps of neighbours) when that is at
// most a third of its length (at least 1). Empty when none is close, and for a
// single letter after a dash.
std::string nearestOption(const std::string& typed, const std::vector<std::string>& options);

// Among names (of scenarios, say), the one closest to typed, by the same rule:
// the only one typed is the start of (at least two characters typed), or the
// nearest by edits within a third of its length. Empty when none is close.
std::string nearestName(const std::string& typed, const std::vector<std::string>& names);

}  // namespace kernelsweep
