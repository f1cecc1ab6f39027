#pragma once
// Derivation of one dataset item from a cache of 64-byte items: the item's
// seed is hashed, mixed with 256 pseudo-randomly chosen parent items through
// a 32-bit FNV step, and hashed again.

#include <cstddef>
#include <cstdint>

namespace refhash {

// One item, of the dataset or of a Cache: 16 little-endian Words, 64 bytes.
constexpr std::size_t kItemWords = 16;
constexpr std::size_t kItemBytes = kItemWords * sizeof(std::uint32_t);

constexpr std::uint32_t kFnvPrime = 0x01000193u;  // the 32-bit FNV prime, 16777619
constexpr std::uint32_t kParentCount = 256;       // parent rounds of one item

// (x * 0x01000193) mod 2^32, XOR y. Only x is multiplied.
std::uint32_t fnvMix(std::uint32_t x, std::uint32_t y);

// cacheItems: itemCount (>= 1) items of 64 bytes, 16 little-endian Words each,
// at any alignment. outItem: 16 Words outside the cache; it holds the mix while
// the item is derived and the finished item afterwards. itemIndex may be any
// value, including values at or above itemCount.
void deriveItem(const std::uint8_t* cacheItems, std::uint32_t itemCount, std::uint32_t itemIndex,
                std::uint32_t* outItem);

}  // namespace refhash
