// The per-kernel line that says how many items equal the host's.

#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <string>
#include <vector>

#include "kernelcheck/kernel_contract.h"
#include "kernelcheck/match_summary.h"

using namespace kernelcheck;

namespace {

struct MatchCase {
    const char* label;
    std::vector<std::size_t> differingWords;  // Word indices in the row that are changed
    const char* expected;
};

void PrintTo(const MatchCase& c, std::ostream* out) {
    *out << c.label;
}

std::vector<std::size_t> firstWordOfItems(std::size_t from, std::size_t to) {
    std::vector<std::size_t> words;
    for (std::size_t item = from; item < to; ++item)
        words.push_back(item * kItemWords);
    return words;
}

const MatchCase kMatchCases[] = {
    {"AllMatch", {}, "Init2: 64 of 64 items match the host reference"},
    {"TwoItems", {3 * 16 + 5, 17 * 16}, "Init2: 62 of 64 items match the host reference; differing items: 3, 17"},
    {"SeveralWordsOfOneItemCountOnce",
     {16, 17, 31},
     "Init2: 63 of 64 items match the host reference; differing items: 1"},
    {"LastWordOfTheLastItem", {1023}, "Init2: 63 of 64 items match the host reference; differing items: 63"},
    {"EightListed", firstWordOfItems(56, 64),
     "Init2: 56 of 64 items match the host reference; differing items: 56, 57, 58, 59, 60, 61, 62, 63"},
    {"NineListEightAndCountTheRest", firstWordOfItems(0, 9),
     "Init2: 55 of 64 items match the host reference; differing items: 0, 1, 2, 3, 4, 5, 6, 7 and 1 more"},
    {"NoneMatch", firstWordOfItems(0, 64),
     "Init2: 0 of 64 items match the host reference; differing items: 0, 1, 2, 3, 4, 5, 6, 7 and 56 more"},
};

class MatchLine : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchLine, CountsWholeItemsAndListsTheFirstDifferences) {
    std::vector<std::uint32_t> reference(kRowWords);
    for (std::size_t w = 0; w < kRowWords; ++w)
        reference[w] = static_cast<std::uint32_t>(w * 2654435761u);
    std::vector<std::uint32_t> kernelRow = reference;
    for (std::size_t w : GetParam().differingWords)
        kernelRow[w] ^= 0x80000000u;
    EXPECT_EQ(describeMatch("Init2", reference.data(), kernelRow.data()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, MatchLine, ::testing::ValuesIn(kMatchCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
