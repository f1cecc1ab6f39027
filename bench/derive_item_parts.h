#pragma once
// deriveItem taken apart, to see where its time goes. Each function below does
// the 256 parent rounds of the derivation on the mix, optionally changed in one
// respect; the benchmarks time them against each other and against the whole
// derivation. They are compiled in a file of their own, as refhash is, so that
// the Cache size reaches them only as a run-time argument.

#include <cstdint>

// The steps before the first digest: the mix becomes Item (itemIndex mod
// itemCount) with itemIndex XORed into Word 0.
void seedMix(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t itemIndex, std::uint32_t* mix);

// The parent rounds exactly as deriveItem does them: each parent is the FNV
// mix of (itemIndex ^ j) and a Word of the mix, reduced modulo itemCount, so
// each Cache read waits for the previous round's arithmetic.
void mixParents(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t itemIndex, std::uint32_t* mix);

// As mixParents, but the remainder is by the literal 12345, which the compiler
// turns into a multiplication and shifts. Same result when itemCount is 12345.
void mixParentsFixedCount(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t itemIndex,
                          std::uint32_t* mix);

// As mixParents, but without any remainder: the parent is the top 13 bits of
// the FNV value (0..8191, inside a Cache of 12345 Items). The dependency chain
// and the spread of the reads over the Cache stay.
void mixParentsNoRemainder(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t itemIndex,
                           std::uint32_t* mix);

// As mixParents, but the parent does not depend on the mix (Word j of the mix
// is replaced by j), so the rounds' divisions and reads can overlap.
void mixParentsIndependent(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t itemIndex,
                           std::uint32_t* mix);

// As mixParents, but the parent found is folded into the first 64 Items, which
// stay in the first-level data cache: the same chain without the cache misses.
void mixParentsHotItems(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t itemIndex,
                        std::uint32_t* mix);
