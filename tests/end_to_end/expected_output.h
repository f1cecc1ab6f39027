#pragma once
// The tool's standard output on its report road, built from rows computed here.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "expected_items.h"

namespace e2e {

extern const char* const compilingLine;  // "Compiling OpenCl\n"
extern const char* const closingPrompt;  // "\n\nPress any key to exit..."
extern const char* const buildFailurePrefix;

// The 64 reference items, and a row of zeros (what a kernel that never ran shows).
using expected::referenceRow;
const std::vector<std::uint32_t>& zeroRow();

// Which of the two a kernel's row shows.
enum class Row { Reference, Zeros };
const std::vector<std::uint32_t>* rowOf(Row row);

// "Compiling OpenCl\n", the report of the three rows (64 items of 16 Words each),
// and the closing prompt.
std::string reportRun(const std::array<const std::vector<std::uint32_t>*, 3>& rows);

}  // namespace e2e
