#pragma once
// One item as a line of text: "<index>: <16 Words>\n", the index in decimal,
// each Word as 8 upper-case hex digits, the Words separated by one space.
// Written with table look-ups, for programs that print millions of lines.

#include <cstddef>
#include <cstdint>

namespace refhash {

// The longest line formatItemLine writes, newline included.
constexpr std::size_t kItemLineMaxBytes = 10 + 2 + 16 * 9 - 1 + 1;

// Writes the line for item `index` with Words words[0..15] to out (room for
// kItemLineMaxBytes) and returns the end of what it wrote. No terminating NUL.
char* formatItemLine(char* out, std::uint32_t index, const std::uint32_t* words);

}  // namespace refhash
