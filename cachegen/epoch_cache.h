#pragma once
// The real Caches of the proof-of-work epochs: each epoch's seed, its Cache
// and dataset sizes, and the Cache's content, made from the seed by
// Keccak-512 chains.

#include <array>
#include <cstdint>

namespace cachegen {

constexpr std::uint32_t kMaxEpoch = 2047;

// Keccak-256 (padding 0x01) applied `epoch` times to 32 zero bytes; epoch 0's seed is the zero bytes.
std::array<std::uint8_t, 32> epochSeed(std::uint32_t epoch);

// Items of 64 bytes in the epoch's Cache: 2^24 + 2^17 * epoch - 64 bytes,
// lowered by 128 until the number of Items is prime. epoch <= kMaxEpoch.
std::uint32_t epochCacheItems(std::uint32_t epoch);

// Items of 64 bytes in the epoch's dataset: 2^30 + 2^23 * epoch - 128 bytes,
// lowered by 256 until the number of 128-byte pairs is prime. epoch <= kMaxEpoch.
std::uint32_t epochDatasetItems(std::uint32_t epoch);

// Writes the Cache of itemCount (>= 1) Items made from seed into blocks
// (itemCount * 64 bytes): Item 0 = Keccak-512(seed), Item i = Keccak-512(Item
// i - 1), then three rounds, each for i = 0 .. n - 1 in order: Item i =
// Keccak-512(Item (i - 1 + n) mod n XOR Item (Word 0 of Item i) mod n).
void fillCacheFromSeed(const std::array<std::uint8_t, 32>& seed, std::uint32_t itemCount, std::uint8_t* blocks);

// The Cache of the epoch (epoch <= kMaxEpoch) into blocks, epochCacheItems(epoch) * 64 bytes.
void fillEpochCache(std::uint32_t epoch, std::uint8_t* blocks);

}  // namespace cachegen
