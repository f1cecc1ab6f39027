#pragma once
// Where the host checks completeness over a nonce range too long to hash in
// full: windows at the start and end of every launch, where a launch's
// arithmetic on startNonce and the global id goes wrong first, and around
// every crossing of a multiple of 2^32, where a nonce kept in 32 bits or a
// lost carry shows. Every reported solution is verified wherever it lies;
// only completeness is limited to the windows.

#include <cstdint>
#include <vector>

#include "kernelsweep/check/search_check.h"

namespace kernelsweep {

// The windows over range, searched in launches of launchNonces nonces each
// (the last may be shorter): windowNonces at each end of each launch, and
// windowNonces on either side of each multiple of 2^32 inside the range,
// clipped to the range, ascending and merged where they touch. A range no
// longer than the windows would be is one window, the whole range.
std::vector<NonceSpan> verifiedWindows(const NonceSpan& range, std::uint64_t launchNonces,
                                       std::uint64_t windowNonces);

// The parts of windows that lie in span, in order.
std::vector<NonceSpan> windowsWithin(const std::vector<NonceSpan>& windows, const NonceSpan& span);

// Nonces in the windows.
std::uint64_t windowNonces(const std::vector<NonceSpan>& windows);

}  // namespace kernelsweep
