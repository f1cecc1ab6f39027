#pragma once
// The data a kernel run is judged by, computed here from the host reference rather
// than taken from the tool: the tool's own Cache and report are what is under test.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace expected {

constexpr std::uint32_t cacheItemCount = 12345;
constexpr std::uint32_t itemBytes = 64;
constexpr std::uint32_t itemWords = 16;
constexpr std::uint32_t reportedItems = 64;

// The tool's Cache: cacheItemCount Items, filled with 16-bit little-endian values
// from the generator that starts at state 1 (state = state * 214013 + 2531011,
// value = (state >> 16) & 0x7FFF).
std::vector<std::uint8_t> testCache();

// Dataset items startIndex .. startIndex + count - 1 of `cache`, 16 Words each.
std::vector<std::uint32_t> datasetItems(const std::vector<std::uint8_t>& cache, std::uint32_t itemCount,
                                        std::uint32_t startIndex, std::uint32_t count);

// Items 0..63 of the tool's Cache: the reference row of every report.
const std::vector<std::uint32_t>& referenceRow();

// Item index of `cache` as kernelsweep --reference prints it, without the line
// feed: "<index>:" then the 16 Words, each as " %08X".
std::string referenceLine(const std::vector<std::uint8_t>& cache, std::uint32_t itemCount, std::uint32_t index);

// The report's 64 blocks for three rows of 64 items of 16 Words each (row 0
// first), without the lines the tool prints before and after it.
std::string reportText(const std::array<const std::vector<std::uint32_t>*, 3>& rows);

}  // namespace expected
