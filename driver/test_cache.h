#pragma once
// The test data: a Cache of 12345 Items filled from a fixed pseudo-random
// sequence, so that every run, on every machine, works on the same Cache.

#include <cstdint>

// The next value, 0..32767, of a linear congruential generator whose state
// starts at 1 when the program starts and is never reseeded:
// state = state * 214013 + 2531011 (mod 2^32), value = (state >> 16) & 0x7FFF.
// This is the sequence of the Windows C library's unseeded rand(), which other
// C libraries' rand() does not reproduce.
int cacheRand();

// Writes all 790080 bytes of blocks: value k (0..31) of Item j is the next
// draw, stored as a 16-bit little-endian value at bytes 64j + 2k and
// 64j + 2k + 1. Read as Words, the even-numbered value is the low half.
void fillCache(std::uint8_t* blocks);
