#pragma once
// The generated Cache: Items filled from a fixed pseudo-random sequence, so
// that every run, on every machine, works on the same data. kernelcheck's
// Cache is the first 12345 Items of it.

#include <cstddef>
#include <cstdint>

#include "refhash/dataset_item.h"

namespace cachegen {

constexpr std::uint32_t kGeneratedCacheItems = 12345;  // kernelcheck's Cache
using refhash::kItemBytes;

// The generator's step: state = state * 214013 + 2531011 (mod 2^32), value =
// (state >> 16) & 0x7FFF. This is the sequence of the Windows C library's
// unseeded rand(), which other C libraries' rand() does not reproduce.
class CacheRandom {
  public:
    // The next value, 0..32767.
    int next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFFu);
    }

  private:
    std::uint32_t state_ = 1;
};

// The next value of the process-wide generator, whose state starts at 1 when
// the program starts and is never reseeded.
int cacheRand();

// Writes all 790080 bytes of blocks from the process-wide generator: value k
// (0..31) of Item j is the next draw, stored as a 16-bit little-endian value
// at bytes 64j + 2k and 64j + 2k + 1. Read as Words, the even-numbered value
// is the low half.
void fillCache(std::uint8_t* blocks);

// The same layout for itemCount Items from a fresh generator: the first 12345
// Items equal those of a program's first fillCache.
void fillGeneratedCache(std::uint8_t* blocks, std::uint32_t itemCount);

}  // namespace cachegen
