#pragma once
// Reads the standard output of a run that reached its report: the build line,
// 64 blocks of three rows of 16 Words, and the closing prompt with no line
// feed after it. Any byte out of that shape is an error.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace faults {

struct ParsedReport {
    std::string error;  // empty when the output has the report's exact shape
    // Row r, Word 16 * item + w.
    std::array<std::vector<std::uint32_t>, 3> rows;
};

ParsedReport parseReport(const std::string& out);

}  // namespace faults
