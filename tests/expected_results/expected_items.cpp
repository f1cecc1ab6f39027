#include "expected_items.h"

#include <cstdio>

#include "refhash/dataset_item.h"

using namespace refhash;

namespace expected {

std::vector<std::uint8_t> testCache() {
    std::vector<std::uint8_t> cache(std::size_t{cacheItemCount} * itemBytes);
    std::uint32_t state = 1;
    for (std::size_t byte = 0; byte < cache.size(); byte += 2) {
        state = state * 214013u + 2531011u;
        const std::uint32_t value = (state >> 16) & 0x7FFFu;
        cache[byte] = static_cast<std::uint8_t>(value);
        cache[byte + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    return cache;
}

std::vector<std::uint32_t> datasetItems(const std::vector<std::uint8_t>& cache, std::uint32_t itemCount,
                                        std::uint32_t startIndex, std::uint32_t count) {
    std::vector<std::uint32_t> items(std::size_t{count} * itemWords);
    for (std::uint32_t i = 0; i < count; ++i) {
        deriveItem(cache.data(), itemCount, startIndex + i, &items[std::size_t{i} * itemWords]);
    }
    return items;
}

const std::vector<std::uint32_t>& referenceRow() {
    static const std::vector<std::uint32_t> row = datasetItems(testCache(), cacheItemCount, 0, reportedItems);
    return row;
}

std::string reportText(const std::array<const std::vector<std::uint32_t>*, 3>& rows) {
    std::string text;
    char word[16];
    for (std::uint32_t item = 0; item < reportedItems; ++item) {
        text += "\nBlock " + std::to_string(item) + "\n";
        for (std::size_t row = 0; row < rows.size(); ++row) {
            text += "res_" + std::to_string(row) + "  ";
            for (std::uint32_t w = 0; w < itemWords; ++w) {
                std::snprintf(word, sizeof word, "0x%08X ", (*rows[row])[item * itemWords + w]);
                text += word;
            }
            text += "\n";
        }
    }
    return text;
}

std::string referenceLine(const std::vector<std::uint8_t>& cache, std::uint32_t itemCount, std::uint32_t index) {
    const std::vector<std::uint32_t> words = datasetItems(cache, itemCount, index, 1);
    std::string line = std::to_string(index) + ":";
    for (std::uint32_t word : words) {
        char hex[10];
        std::snprintf(hex, sizeof hex, " %08X", word);
        line += hex;
    }
    return line;
}

}  // namespace expected
