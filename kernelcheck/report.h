#pragma once
// The comparison report: for each of the 64 items, the host reference and the
// two kernels' output as three lines of 16 hexadecimal Words, one under the
// other, so that the Words of one item line up.

#include <cstdint>
#include <cstdio>

namespace kernelcheck {

// Prints, for item i = 0..63: "\nBlock i\n", then for row r = 0..2 the label
// "res_r  " and Words r*1024 + 16i .. +15 of resBlocks as "0x%.8X " each,
// and a line feed. 320 lines in all.
void printReport(const std::uint32_t* resBlocks, std::FILE* out = stdout);

}  // namespace kernelcheck
