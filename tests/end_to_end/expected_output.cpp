#include "expected_output.h"

#include <cstdio>

#include "expected_items.h"

namespace e2e {

const char* const compilingLine = "Compiling OpenCl\n";
const char* const closingPrompt = "\n\nPress any key to exit...";
const char* const buildFailurePrefix = "Compiling OpenCl\nError building: ";

const std::vector<std::uint32_t>& referenceRow() {
    static const std::vector<std::uint32_t> row = expected::datasetItems(
        expected::testCache(), expected::cacheItemCount, 0, expected::reportedItems);
    return row;
}

const std::vector<std::uint32_t>& zeroRow() {
    static const std::vector<std::uint32_t> row(expected::reportedItems * expected::itemWords, 0);
    return row;
}

std::string reportRun(const std::array<const std::vector<std::uint32_t>*, 3>& rows) {
    std::string text = compilingLine;
    char word[16];
    for (std::uint32_t item = 0; item < expected::reportedItems; ++item) {
        text += "\nBlock " + std::to_string(item) + "\n";
        for (std::size_t row = 0; row < rows.size(); ++row) {
            text += "res_" + std::to_string(row) + "  ";
            for (std::uint32_t w = 0; w < expected::itemWords; ++w) {
                std::snprintf(word, sizeof word, "0x%08X ", (*rows[row])[item * expected::itemWords + w]);
                text += word;
            }
            text += "\n";
        }
    }
    return text + closingPrompt;
}

const std::vector<std::uint32_t>* rowOf(Row row) { return row == Row::Reference ? &referenceRow() : &zeroRow(); }

}  // namespace e2e
