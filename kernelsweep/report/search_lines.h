#pragma once
// The lines of a search run's report: what was searched and verified, and
// under a failed run its missed and false solutions by nonce and hash, the
// launches whose count was wrong, and what landed where no entry belongs.
// Each function returns whole lines, each ending in "\n" (empty: nothing to say).

#include <cstddef>
#include <cstdint>
#include <string>

#include "kernelsweep/check/search_check.h"
#include "kernelsweep/check/search_tally.h"

namespace kernelsweep {

// "2^24" for a power of two from 2^10 on, the decimal number otherwise.
std::string nonceCountText(std::uint64_t count);

// The hash's 64 hexadecimal digits, bytes in order, lower case.
std::string hashText(const FinalHash& hash);

// "2^24 nonces searched; all 1021 reported solutions verified; completeness
// checked on 196608 nonces" (or "on every nonce"); false reports are counted in it.
std::string verificationText(const SearchTally& tally);

// The faults under a failed run, one line each, indented by two spaces: the
// first `listed` missed and false solutions, duplicates, the count, the
// guard. Empty for a run that passed.
std::string searchFaultLines(const SearchTally& tally, std::size_t listed = kListedSolutions);

// "38.2 MH/s, 81 % of this device's page-read bound (47.1 MH/s)": a search
// kernel's hash rate beside its device's bound (0: not measured); on a device
// that is a CPU (the stand-in of a GPU, say), followed by "; the figures are
// the CPU's, not a GPU's".
std::string hashRateText(double hashesPerSecond, double boundHashesPerSecond, bool cpuDevice);

}  // namespace kernelsweep
