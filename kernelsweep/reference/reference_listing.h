#pragma once
// --reference: the host's items of a range as text lines, for a kernel
// author's own known-answer tests.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kernelsweep {

// Writes items start .. start + count - 1 of the Cache (cacheItems Items of 64
// bytes) to out, one line each: "<index>: <16 Words as 8 upper-case hex
// digits, separated by one space>". Items are derived a block at a time on
// every core while the previous block is written. Returns false, with the
// system's reason, when a write or the final flush fails.
bool writeReferenceLines(std::FILE* out, const std::vector<std::uint8_t>& cache, std::uint32_t cacheItems,
                         std::uint32_t start, std::uint32_t count, std::string& reason);

}  // namespace kernelsweep
