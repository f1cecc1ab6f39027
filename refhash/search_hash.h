#pragma once
// The search over a dataset: for a 32-byte header and a 64-bit nonce, a seed
// s = Keccak-512(header || nonce as 8 little-endian bytes), a mix of 32 Words
// started as s twice, 64 rounds that each fold one dataset page into the mix
// (the page picked by FNV of the round, s's Word 0 and one Word of the mix),
// the mix folded to an 8-Word digest, and the final hash
// Keccak-256(s || digest). A nonce solves when the final hash's first 8 bytes,
// read big-endian, are at most the target.
//
// searchHash does one nonce, plainly. searchNonces does a range several
// nonces side by side, so that their page reads overlap and their Keccak
// states share vector registers; the code path is chosen once from the
// processor, as deriveItems' is, and can be forced.

#include <array>
#include <cstdint>

#include "refhash/derive_items.h"
#include "refhash/search_dataset.h"

namespace refhash {

using SearchHeader = std::array<std::uint8_t, 32>;

constexpr std::uint32_t kSearchRounds = 64;

struct SearchResult {
    std::array<std::uint8_t, 32> finalHash;  // Keccak-256 of the seed and the mix digest
    std::array<std::uint8_t, 32> mixDigest;  // 8 little-endian Words
};

// The final hash's first 8 bytes as a big-endian number: what the target bounds.
std::uint64_t hashHead(const std::array<std::uint8_t, 32>& finalHash);

// Whether the final hash solves at target: hashHead(finalHash) <= target.
bool meetsTarget(const std::array<std::uint8_t, 32>& finalHash, std::uint64_t target);

// One nonce over the dataset.
SearchResult searchHash(const SearchDataset& dataset, const SearchHeader& header, std::uint64_t nonce);

// Nonces first .. first + count - 1 (wrapping past 2^64 - 1) into out[0 ..
// count - 1], on the calling thread. Safe to call from several threads at once.
void searchNonces(const SearchDataset& dataset, const SearchHeader& header, std::uint64_t first, std::uint64_t count,
                  SearchResult* out);

// The same results from `threads` threads (0: one per processor the system
// reports), the calling thread among them; fewer if the system refuses more.
void searchNoncesParallel(const SearchDataset& dataset, const SearchHeader& header, std::uint64_t first,
                          std::uint64_t count, SearchResult* out, unsigned threads = 0);

// searchNonces' code paths are deriveItems' (the same instructions decide):
// Plain, Avx2 (4 nonces' Keccak states per register) and Avx512 (8 per register).
// Makes searchNonces take the path from now on (Auto: the fastest available);
// false, and nothing changed, when the processor lacks it.
bool setSearchPath(DerivePath path);

// The path searchNonces takes now; never Auto.
DerivePath activeSearchPath();

}  // namespace refhash
