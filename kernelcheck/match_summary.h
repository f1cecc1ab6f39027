#pragma once
// How far each kernel's row agrees with the host's reference row, for the
// person reading the report (the report itself shows the Words only).

#include <cstdint>
#include <string>

namespace kernelcheck {

// "Init2: 62 of 64 items match the host reference; differing items: 3, 17",
// listing at most the first 8 differing items, then "and N more". An item
// matches when all its 16 Words equal those of the same item in referenceRow.
std::string describeMatch(const char* kernelName, const std::uint32_t* referenceRow, const std::uint32_t* kernelRow);

// One such line per kernel on standard error, "Init1" for row 1 and "Init2"
// for row 2 of resBlocks.
void printMatchSummary(const std::uint32_t* resBlocks);

}  // namespace kernelcheck
