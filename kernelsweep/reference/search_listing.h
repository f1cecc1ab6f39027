#pragma once
// --search --reference: the host's search of a nonce range as text lines,
// for scripts and a kernel author's own known-answer tests.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "refhash/search_hash.h"

namespace kernelsweep {

// "<nonce>: <final hash> <mix digest>\n": the nonce in decimal, each 32-byte
// value as 64 lower-case hex digits, its bytes in order.
std::string searchLine(std::uint64_t nonce, const refhash::SearchResult& result);

// Writes the line of every nonce start .. start + count - 1 (start + count
// <= 2^64) to out, or, with a target, of every nonce that solves at it. The
// nonces are searched a block at a time on every core. Returns false, with
// the system's reason, when a write or the final flush fails.
bool writeSearchLines(std::FILE* out, const refhash::SearchDataset& dataset, const refhash::SearchHeader& header,
                      std::uint64_t start, std::uint64_t count, std::optional<std::uint64_t> target,
                      std::string& reason);

}  // namespace kernelsweep
