#include "expected_output.h"

#include "expected_items.h"

namespace e2e {

const char* const compilingLine = "Compiling OpenCl\n";
const char* const closingPrompt = "\n\nPress any key to exit...";
const char* const buildFailurePrefix = "Compiling OpenCl\nError building: ";

const std::vector<std::uint32_t>& zeroRow() {
    static const std::vector<std::uint32_t> row(expected::reportedItems * expected::itemWords, 0);
    return row;
}

std::string reportRun(const std::array<const std::vector<std::uint32_t>*, 3>& rows) {
    return compilingLine + expected::reportText(rows) + closingPrompt;
}

const std::vector<std::uint32_t>* rowOf(Row row) {
    return row == Row::Reference ? &referenceRow() : &zeroRow();
}

}  // namespace e2e
