// The item-by-item comparison: matches, written-but-wrong and unwritten items,
// the first mismatches by dataset index, and writes into the guard zone.

#include "kernelsweep/check/item_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "simulated_kernels.h"

namespace kernelsweep {
namespace {

// The run checks 40 items starting at dataset index 5000, so listed mismatches carry indices from
// 5000 to 5039.
constexpr std::uint32_t kStart = 5000;
constexpr std::uint32_t kCount = 40;

using Edit = std::function<void(std::vector<std::uint32_t>& got, std::vector<std::uint32_t>& guard)>;

struct Case {
    const char* name;
    Edit edit;
    // The counts expected once the edit has been applied; checked is always kCount and is tested
    // separately.
    std::uint64_t matching, unwritten, guardItemsWritten;
    std::vector<std::uint32_t> listedItems;  // dataset indices of the listed mismatches
    // Cases that list no mismatch leave firstWord at 0, and it is then not checked.
    unsigned firstWord = 0;                  // the first listed mismatch's differing Word
};

class ItemCheck : public ::testing::TestWithParam<Case> {};

TEST_P(ItemCheck, TalliesEveryItemAndTheGuard) {
    const Case& c = GetParam();
    std::vector<std::uint32_t> expected(kCount * kItemWords);
    for (std::uint32_t i = 0; i < kCount; ++i)
        testing::syntheticItem(kStart + i, &expected[i * kItemWords]);
    std::vector<std::uint32_t> got = expected;
    // got starts as an exact copy, and the two guard items hold only the fill pattern. Any change
    // an edit makes is the fault under test.
    std::vector<std::uint32_t> guard(2 * kItemWords, testing::kFill);
    c.edit(got, guard);

    ItemTally tally;
    tallyItems(expected.data(), got.data(), kStart, kCount, testing::kFill, tally);
    // The guard is tallied into the same record after the items, which is how a guard write can
    // fail a run whose items all match.
    tallyGuard(guard, testing::kFill, tally);
    EXPECT_EQ(tally.checked, kCount);
    EXPECT_EQ(tally.matching, c.matching);
    EXPECT_EQ(tally.unwritten, c.unwritten);
    EXPECT_EQ(tally.guardItemsWritten, c.guardItemsWritten);
    // writtenOutside() is expected to be true exactly when at least one guard item was written.
    EXPECT_EQ(tally.writtenOutside(), c.guardItemsWritten > 0);
    EXPECT_EQ(tally.passed(), c.matching == kCount && c.guardItemsWritten == 0);

    std::vector<std::uint32_t> listed;
    for (const Mismatch& m : tally.firstMismatches) {
        listed.push_back(m.item);
        // Each listed mismatch is checked against the buffers themselves: the item's dataset index
        // less kStart gives its position, and m.word picks the word.
        const std::uint32_t position = m.item - kStart;
        EXPECT_EQ(m.expected, expected[position * kItemWords + m.word]);
        EXPECT_EQ(m.got, got[position * kItemWords + m.word]);
        EXPECT_EQ(m.unwritten, isUnwritten(&got[position * kItemWords], testing::kFill));
    }
    EXPECT_EQ(listed, c.listedItems);
    if (!tally.firstMismatches.empty()) {
        // Only the first listed mismatch's word is compared; for the others it is enough that the
        // expected and got values agree.
        EXPECT_EQ(tally.firstMismatches.front().word, c.firstWord);
    }
}

// Overwrites every word of one item, which is how cases make an item wholly unwritten.
void setItem(std::vector<std::uint32_t>& words, std::uint32_t item, std::uint32_t value) {
    for (std::size_t w = 0; w < kItemWords; ++w)
        words[item * kItemWords + w] = value;
}

INSTANTIATE_TEST_SUITE_P(ReadBacks, ItemCheck,
                         ::testing::Values(Case{"all match", [](auto&, auto&) {}, kCount, 0, 0, {}},
                                           Case{"one Word of one item",
                                                [](auto& got, auto&) { got[7 * kItemWords + 15] ^= 1; },
                                                kCount - 1,
                                                0,
                                                0,
                                                {kStart + 7},
                                                15},
                                           Case{"two Words: the first is listed",
                                                [](auto& got, auto&) {
                                                    // Word 9 is changed before word 4, yet word 4 is the
                                                    // one listed. The lowest differing word is listed,
                                                    // whatever order the changes were made in.
                                                    got[3 * kItemWords + 9] ^= 1;
                                                    got[3 * kItemWords + 4] ^= 1;
                                                },
                                                kCount - 1,
                                                0,
                                                0,
                                                {kStart + 3},
                                                4},
                                           Case{"unwritten items",
                                                [](auto& got, auto&) {
                                                    // Items 0 and 39 are blanked: 2 unwritten, 38
                                                    // matching, and both ends of the run listed.
                                                    setItem(got, 0, testing::kFill);
                                                    setItem(got, kCount - 1, testing::kFill);
                                                },
                                                kCount - 2,
                                                2,
                                                0,
                                                {kStart, kStart + kCount - 1},
                                                0},
                                           Case{"an item of the fill pattern but one Word is written, not unwritten",
                                                [](auto& got, auto&) {
                                                    setItem(got, 2, testing::kFill);
                                                    // With one word changed from the fill pattern, the
                                                    // item counts as written but wrong, not unwritten.
                                                    // Its first differing word is expected to be word 0.
                                                    got[2 * kItemWords + 6] = 0;
                                                },
                                                kCount - 1,
                                                0,
                                                0,
                                                {kStart + 2},
                                                0},
                                           Case{"only the first eight mismatches are listed",
                                                [](auto& got, auto&) {
                                                    // Flipping the top bit of word 0 in items 10..29
                                                    // gives 20 wrong items, but only the first eight are
                                                    // listed.
                                                    for (std::uint32_t i = 10; i < 30; ++i)
                                                        got[i * kItemWords] ^= 0x80000000u;
                                                },
                                                kCount - 20,
                                                0,
                                                0,
                                                {kStart + 10, kStart + 11, kStart + 12, kStart + 13, kStart + 14,
                                                 kStart + 15, kStart + 16, kStart + 17}},
                                           Case{"unwritten items past the eighth mismatch are counted too",
                                                [](auto& got, auto&) {
                                                    // The list stops at eight, but the unwritten count
                                                    // keeps going to all 20.
                                                    for (std::uint32_t i = 10; i < 30; ++i)
                                                        setItem(got, i, testing::kFill);
                                                },
                                                kCount - 20,
                                                20,
                                                0,
                                                {kStart + 10, kStart + 11, kStart + 12, kStart + 13, kStart + 14,
                                                 kStart + 15, kStart + 16, kStart + 17}},
                                           Case{"a write into the guard fails a run whose items all match",
                                                [](auto&, auto& guard) { guard[kItemWords + 3] = 0; },
                                                kCount,
                                                0,
                                                1,
                                                {}},
                                           Case{"both guard items",
                                                [](auto&, auto& guard) {
                                                    // guard[0] is the first word of guard item 0, and
                                                    // guard[2 * kItemWords - 1] is the last word of
                                                    // guard item 1, so both guard items are written.
                                                    guard[0] = 1;
                                                    guard[2 * kItemWords - 1] = 1;
                                                },
                                                kCount,
                                                0,
                                                2,
                                                {}}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return "Case" + std::to_string(info.index);
                         });

TEST(ItemCheckAcrossSlices, ListsStayInDatasetOrderAndStopAtEight) {
    // Two slices of one run tallied into the same record: the second slice's mismatches follow the first's.
    ItemTally tally;
    for (std::uint32_t slice = 0; slice < 2; ++slice) {
        // The second slice starts at dataset index 100, so its mismatches are listed as 195..199.
        const std::uint32_t start = slice * 100;
        // Every word is 1 in both buffers, which is never the fill pattern, so no item here counts
        // as unwritten.
        std::vector<std::uint32_t> expected(100 * kItemWords, 1), got(100 * kItemWords, 1);
        // Items 95..99 of each slice differ in word 0, giving five mismatches per slice.
        for (std::uint32_t i = 95; i < 100; ++i)
            got[i * kItemWords] = 2;
        tallyItems(expected.data(), got.data(), start, 100, testing::kFill, tally);
    }
    // The first slice's five mismatches are followed by only three of the second slice's, for
    // kListedMismatches entries in all.
    ASSERT_EQ(tally.firstMismatches.size(), kListedMismatches);
    EXPECT_EQ(tally.firstMismatches[4].item, 99u);
    EXPECT_EQ(tally.firstMismatches[5].item, 195u);
    EXPECT_EQ(tally.checked, 200u);
    // 200 items checked, with 5 mismatches in each slice, leaves 190 matching.
    EXPECT_EQ(tally.matching, 190u);
}

}  // namespace
}  // namespace kernelsweep
