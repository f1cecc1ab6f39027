#pragma once
// The search worked out a second time, for the tests, from its definition and
// nothing of refhash: a byte-level Keccak sponge whose rotation offsets and
// round constants are computed from their definitions (the pi walk and the
// LFSR), and the search's steps written out on bytes. Slow and plain on
// purpose; what the tool computes is checked against it.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace expected {

using Bytes32 = std::array<std::uint8_t, 32>;

// Keccak with the original padding (0x01 ... 0x80) and the given rate in bytes:
// 72 with a 64-byte digest (Keccak-512), 136 with a 32-byte digest (Keccak-256).
std::vector<std::uint8_t> keccak(const std::vector<std::uint8_t>& message, unsigned rateBytes, unsigned digestBytes);

// The 128 bytes of page p of a dataset.
using PageBytes = std::array<std::uint8_t, 128>;
using PageSource = std::function<PageBytes(std::uint32_t page)>;

struct SearchOutcome {
    Bytes32 finalHash;
    Bytes32 mixDigest;
};

// The search of one nonce over a dataset of `pages` pages read through pageAt.
SearchOutcome searchByDefinition(const PageSource& pageAt, std::uint32_t pages, const Bytes32& header,
                                 std::uint64_t nonce);

// Pages of a dataset held as items of 64 bytes (16 little-endian Words each).
PageSource pagesOfItems(const std::vector<std::uint32_t>& items);

// The synthetic page p, from the generator's definition: for Word w, the
// counter x = 16 p + w / 2 + 1 through SplitMix64's output function, low half
// for even w, high half for odd w.
PageBytes syntheticPageByDefinition(std::uint32_t page);

// The first 8 bytes of a final hash as a big-endian number, byte by byte.
std::uint64_t headOf(const Bytes32& finalHash);

}  // namespace expected
