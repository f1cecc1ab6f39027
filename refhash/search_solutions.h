#pragma once
// The solutions of a nonce range at a target, for ranges too long to keep
// every nonce's result: the range is searched on every core a block at a
// time and only the solving nonces are kept.

#include <array>
#include <cstdint>
#include <vector>

#include "refhash/search_hash.h"

namespace refhash {

struct Solution {
    std::uint64_t nonce;
    std::array<std::uint8_t, 32> finalHash;
};

// Every nonce of first .. first + count - 1 (wrapping past 2^64 - 1) whose
// final hash meets target, in nonce order (range order when it wraps), searched
// on `threads` threads (0: one per processor).
std::vector<Solution> findSolutions(const SearchDataset& dataset, const SearchHeader& header, std::uint64_t first,
                                    std::uint64_t count, std::uint64_t target, unsigned threads = 0);

}  // namespace refhash
