#pragma once
// The run's test Cache, filled once per process by the tool's own generator,
// for the benchmarks that read a Cache.

#include <cstdint>

// 12345 Items of 64 bytes, the first Item at an 8-byte-aligned address.
// The first call fills it; call it before timing anything that advances the
// generator, or the contents are a later stretch of its sequence.
const std::uint8_t* benchCache();
