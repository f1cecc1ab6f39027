// Where a run's failures lie: ranges of consecutive failing items by kind,
// bounded by coarsening; failures per local id; the strip's cells; guard
// writes placed after the launch they follow.

#include "kernelsweep/check/failure_shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "kernelsweep/check/item_check.h"
#include "kernelsweep/check/mismatch_ranges.h"
#include "simulated_kernels.h"

namespace kernelsweep {
namespace {

using testing::Fault;

// Builds the text form the cases compare against: kind key, then first..last, then the item count
// in parentheses. For example, wrong items 5, 6 and 7 read "wrong 5..7 (3)". The cases expect the
// key "written_outside" for MismatchKind::writtenOutside.
std::string rangeText(const MismatchRange& range) {
    return std::string(mismatchKindKey(range.kind)) + " " + std::to_string(range.first) + ".." +
           std::to_string(range.last) + " (" + std::to_string(range.items) + ")";
}

// Keeps the order that ordered() returns, so each case checks the order of the ranges as well as
// their contents.
std::vector<std::string> rangeTexts(const MismatchRanges& ranges) {
    std::vector<std::string> texts;
    for (const MismatchRange& range : ranges.ordered())
        texts.push_back(rangeText(range));
    return texts;
}

struct RangeCase {
    const char* name;
    // The pairs are fed to add() in exactly this order, which lets cases check that gaps filled
    // late and descending arrival still merge.
    std::vector<std::pair<std::uint32_t, MismatchKind>> added;  // in this order
    std::vector<std::string> ranges;
};

class Ranges : public ::testing::TestWithParam<RangeCase> {};

// With only a handful of ranges the test also expects that no coarsening took place, so every
// range is exact.
TEST_P(Ranges, JoinConsecutiveItemsOfOneKind) {
    MismatchRanges ranges;
    for (const auto& [item, kind] : GetParam().added)
        ranges.add(item, kind);
    EXPECT_EQ(rangeTexts(ranges), GetParam().ranges);
    EXPECT_FALSE(ranges.coarsened());
}

constexpr MismatchKind kWrong = MismatchKind::wrong;
constexpr MismatchKind kUnwritten = MismatchKind::unwritten;
constexpr MismatchKind kOutside = MismatchKind::writtenOutside;

// Test names are built from the case index because the descriptive names contain spaces and
// commas, which gtest does not accept in a name. In the last case, 0xFFFFFFFE and 0xFFFFFFFF join
// into one range of 2 that does not wrap round to item 0. Item 0, of another kind, stays separate
// and is listed first.
INSTANTIATE_TEST_SUITE_P(
    Items, Ranges,
    ::testing::Values(
        RangeCase{"ascending, one gap",
                  {{5, kWrong}, {6, kWrong}, {7, kWrong}, {9, kWrong}},
                  {"wrong 5..7 (3)", "wrong 9..9 (1)"}},
        RangeCase{"the item filling a gap joins both sides",
                  {{9, kWrong}, {5, kWrong}, {7, kWrong}, {6, kWrong}, {8, kWrong}},
                  {"wrong 5..9 (5)"}},
        RangeCase{"kinds never join",
                  {{10, kWrong}, {11, kUnwritten}, {12, kUnwritten}, {13, kWrong}, {14, kOutside}},
                  {"wrong 10..10 (1)", "unwritten 11..12 (2)", "wrong 13..13 (1)", "written_outside 14..14 (1)"}},
        RangeCase{
            "descending", {{3, kUnwritten}, {2, kUnwritten}, {1, kUnwritten}, {0, kUnwritten}}, {"unwritten 0..3 (4)"}},
        RangeCase{"the ends of the index space",
                  {{0xFFFFFFFFu, kOutside}, {0xFFFFFFFEu, kOutside}, {0, kWrong}},
                  {"wrong 0..0 (1)", "written_outside 4294967294..4294967295 (2)"}}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return "Case" + std::to_string(info.index); });

TEST(RangesCoarsened, StayBoundedAndStillCoverEveryFailingItem) {
    // Every third item wrong and every 7th unwritten (where not already wrong), out of order: far more
    // single-item ranges than the limit allows.
    constexpr std::size_t kLimit = 16;
    // A limit of 16 ranges is set explicitly here, unlike the default-constructed MismatchRanges
    // in the parameterised test.
    MismatchRanges ranges(kLimit);
    std::vector<std::pair<std::uint32_t, MismatchKind>> added;
    for (std::uint32_t i = 0; i < 3000; ++i) {
        // 7919 is prime and does not divide 3000, so i * 7919 mod 3000 visits each of 0..2999
        // once. Items therefore arrive scrambled, not ascending.
        const std::uint32_t item = (i * 7919u) % 3000u + 100000u;  // a permutation of 100000..102999
        // Multiples of 3 come first, so an item divisible by 21 counts as wrong. That gives 1000
        // wrong items and 429 - 143 = 286 unwritten, 1286 in all.
        if (item % 3 == 0)
            added.push_back({item, kWrong});
        else if (item % 7 == 0)
            added.push_back({item, kUnwritten});
    }
    for (const auto& [item, kind] : added)
        ranges.add(item, kind);

    EXPECT_LE(ranges.size(), kLimit);
    EXPECT_TRUE(ranges.coarsened());
    const std::vector<MismatchRange> all = ranges.ordered();
    // Summing each range's item count must give exactly the number of items added. A coarsened
    // range may span items that did not fail, but it counts only the ones that did.
    const std::uint64_t counted =
        std::accumulate(all.begin(), all.end(), std::uint64_t{0},
                        [](std::uint64_t sum, const MismatchRange& r) { return sum + r.items; });
    EXPECT_EQ(counted, added.size());
    // Each failing item must lie inside a range of its own kind, so coarsening may widen ranges
    // but must not merge kinds or drop an item.
    for (const auto& [item, kind] : added) {
        const bool covered = std::any_of(all.begin(), all.end(), [&](const MismatchRange& r) {
            return r.kind == kind && r.first <= item && item <= r.last;
        });
        EXPECT_TRUE(covered) << "item " << item << " lost by coarsening";
    }
    // ordered() must stay sorted by first item even after coarsening.
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_LE(all[i - 1].first, all[i].first) << "ranges out of order";
}

// A simulated launch checked into a shape the way a run's slices are.
FailureShape shapeOf(const testing::SimulatedLaunch& launch, std::uint32_t start, std::uint32_t count,
                     std::uint32_t local, std::size_t maxCells = kMaxStripCells) {
    // The shape covers the run's count items from start, with work-groups of local items and at
    // most maxCells strip cells.
    FailureShape shape(start, count, local, maxCells);
    ItemTally tally;
    // The item tally and the shape are filled in the same pass. Passing &shape is what routes each
    // mismatch into ranges, local ids and cells.
    tallyItems(launch.expected.data(), launch.got.data(), start, count, testing::kFill, tally, &shape);
    // The guard is checked after the items. It is passed as one launch of count items, so guard
    // writes are placed from start + count onward.
    shapeGuard(launch.guard, launch.guardItems, {count}, start, testing::kFill, shape);
    return shape;
}

struct ShapeCase {
    const char* name;
    Fault fault;
    // cacheItems is passed straight through to simulate; the shape itself never sees it.
    std::uint32_t start, count, local, cacheItems;
    std::vector<std::string> ranges;
    // The failing items' offsets in the run (guard items past count), inclusive spans: the local ids
    // expected to fail are these offsets modulo the local size.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> failingOffsets;
};

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, RangesAndLocalIdsFollowTheMistake) {
    const ShapeCase& c = GetParam();
    const FailureShape shape =
        shapeOf(testing::simulate(c.fault, c.start, c.count, c.local, c.cacheItems), c.start, c.count, c.local);
    EXPECT_EQ(rangeTexts(shape.ranges()), c.ranges);
    // Expected per-local-id counts are derived from the offsets. For the missing bounds check,
    // offsets 4161..4223 taken mod 64 give local ids 1..63, because 4160 is exactly 65 * 64.
    std::vector<std::uint64_t> byLocalId(c.local, 0);
    for (const auto& [first, last] : c.failingOffsets)
        for (std::uint32_t offset = first; offset <= last; ++offset)
            ++byLocalId[offset % c.local];
    EXPECT_EQ(shape.byLocalId(), byLocalId);
    std::uint64_t checked = 0;
    // The cells' checked counts must add up to count, so guard items are not counted in any cell.
    for (const StripCell& cell : shape.cells())
        checked += cell.checked;
    EXPECT_EQ(checked, c.count);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Faults, Shapes,
    ::testing::Values(
        ShapeCase{"all right", Fault::none, 10265, 4161, 64, 12345, {}, {}},
        // Items from 4096 on land on the first 65; the last 65 stay unwritten.
        ShapeCase{"result offset in 16 bits", Fault::offset16Bits, 10265, 4161, 64, 12345,
                  {"wrong 10265..10329 (65)", "unwritten 14361..14425 (65)"}, {{0, 64}, {4096, 4160}}},
        // 4161 = 65 groups of 64 + 1: the last group's 63 spare work-items write the guard.
        ShapeCase{"no bounds check", Fault::noBoundsCheck, 10265, 4161, 64, 12345,
                  {"written_outside 14426..14488 (63)"}, {{4161, 4223}}},
        // Every group after the first repeats the first group's items.
        ShapeCase{"item index from the local id", Fault::localIdRepeats, 0, 256, 64, 12345,
                  {"wrong 64..255 (192)"}, {{64, 255}}},
        ShapeCase{"half the work-groups never ran", Fault::crashedHalfway, 1000, 512, 32, 12345,
                  {"unwritten 1256..1511 (256)"}, {{256, 511}}}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return "Case" + std::to_string(info.index); });
// clang-format on

TEST(ShapeCells, OnePerWorkGroupWithItsRightWrongAndUnwrittenItems) {
    // The second half of every work-group wrong and the last work-group unwritten.
    constexpr std::uint32_t kStart = 700, kGroups = 6, kLocal = 64, kCount = kGroups * kLocal - 10;
    // Fault::none gives a read-back that is entirely right; the loop below then damages it by
    // hand. kCount is 6 * 64 - 10 = 374.
    testing::SimulatedLaunch launch = testing::simulate(Fault::none, kStart, kCount, kLocal, 12345);
    for (std::uint32_t i = 0; i < kCount; ++i) {
        // got holds kItemWords words per item, so item i starts at word i * kItemWords.
        std::uint32_t* item = &launch.got[std::size_t{i} * kItemWords];
        // Group 5 holds items 320..373. Writing the fill pattern over them makes all 54 unwritten.
        // This branch is tested first, so none of them is also made wrong.
        if (i / kLocal == kGroups - 1)
            std::fill(item, item + kItemWords, testing::kFill);
        else if (i % kLocal >= kLocal / 2)
            testing::wrongItem(kStart + i, item);
    }
    const FailureShape shape = shapeOf(launch, kStart, kCount, kLocal);
    // Six work-groups are expected to fit in the strip, so each cell covers exactly one work-group
    // of 64 items.
    EXPECT_EQ(shape.cellItems(), kLocal);
    ASSERT_EQ(shape.cells().size(), kGroups);
    for (std::uint32_t g = 0; g < kGroups; ++g) {
        const StripCell& cell = shape.cells()[g];
        const bool last = g == kGroups - 1;
        // The last cell checks only 54 items because the run ends 10 items short of a whole group.
        EXPECT_EQ(cell.checked, last ? kLocal - 10 : kLocal) << "cell " << g;
        EXPECT_EQ(cell.wrong, last ? 0u : kLocal / 2) << "cell " << g;
        EXPECT_EQ(cell.unwritten, last ? kLocal - 10 : 0u) << "cell " << g;
        // Every cell has at least 32 mismatches, so its list of first mismatches is expected to be
        // full.
        ASSERT_EQ(cell.firstMismatches.size(), kCellMismatches);
        // In group 2 the first wrong item is 700 + 128 + 32 = 860. In the last group the first
        // unwritten item is 700 + 320 = 1020.
        EXPECT_EQ(cell.firstMismatches.front().item, kStart + g * kLocal + (last ? 0 : kLocal / 2));
    }
}

TEST(ShapeCells, LongRangesGetBucketsOfWholeWorkGroups) {
    struct Case {
        std::uint32_t count, local;
        std::size_t maxCells;
    };
    for (const Case& c : {Case{100000, 64, 512}, Case{4161, 64, 512}, Case{64, 64, 512}, Case{1000, 256, 3},
                          Case{4294967295u, 1024, 512}}) {
        // Only the cell layout is checked here; nothing is tallied into the shape.
        const FailureShape shape(0, c.count, c.local, c.maxCells);
        // A cell holds whole work-groups, so that a work-group's failures are never split between
        // two cells.
        EXPECT_EQ(shape.cellItems() % c.local, 0u) << c.count;
        EXPECT_LE(shape.cells().size(), c.maxCells) << c.count;
        // The cells must cover every item. With 1000 items, work-groups of 256 and 3 cells, the 4
        // work-groups cannot each get a cell, so a cell must hold at least two of them.
        EXPECT_GE(std::uint64_t{shape.cellItems()} * shape.cells().size(), c.count) << c.count;
        // One cell fewer would not cover count, so the test expects no spare cells at the end.
        EXPECT_LT(std::uint64_t{shape.cellItems()} * (shape.cells().size() - 1), c.count) << c.count;
    }
}

TEST(ShapeGuard, EachLaunchsGuardFollowsItsOwnItems) {
    // A slice of two launches, 128 and 70 items, at local 64: guard zones of 64 items after each.
    // The first guard's items 0 and 5 and the second's item 1 were written.
    constexpr std::uint32_t kSliceStart = 5000, kGuard = 64;
    // There are two guard zones of kGuard items each, one zone per launch, laid out one after the
    // other in a single buffer.
    std::vector<std::uint32_t> guard(2 * kGuard * kItemWords, testing::kFill);
    // Overwriting a single word (word 3 of guard item 0) is enough to mark that guard item as
    // written.
    guard[0 * kItemWords + 3] = 0;
    guard[5 * kItemWords] = 0;
    // Word 15 of item 1 in the second zone, which starts kGuard items into the buffer.
    guard[(kGuard + 1) * kItemWords + 15] = 0;
    // 198 items, the two launches' 128 + 70, starting at item 5000 with work-groups of 64.
    FailureShape shape(kSliceStart, 198, 64);
    // The first zone follows item 128, giving 5128 and 5133. The second follows 128 + 70 = 198, so
    // its item 1 is 5000 + 198 + 1 = 5199.
    shapeGuard(guard, kGuard, {128, 70}, kSliceStart, testing::kFill, shape);
    EXPECT_EQ(rangeTexts(shape.ranges()), (std::vector<std::string>{
                                              "written_outside 5128..5128 (1)",
                                              "written_outside 5133..5133 (1)",
                                              "written_outside 5199..5199 (1)",
                                          }));
    EXPECT_EQ(shape.guardWritten(), 3u);
    // Every item of both zones is checked, written or not.
    EXPECT_EQ(shape.guardChecked(), 2 * kGuard);
    // 128 + 0 and 128 + 5 are local ids 0 and 5; 70 + 1 is local id 7.
    std::vector<std::uint64_t> expected(64, 0);
    expected[0] = expected[5] = expected[7] = 1;
    EXPECT_EQ(shape.byLocalId(), expected);
}

TEST(ShapeGuard, AShapeWithoutARangeStillCountsGuardWrites) {
    std::vector<std::uint32_t> guard(kItemWords, testing::kFill);
    guard[0] = 0;
    // A default-constructed shape is given no local size, so it keeps no per-local-id counts.
    FailureShape shape;
    shapeGuard(guard, 1, {64}, 0, testing::kFill, shape);
    EXPECT_EQ(shape.guardWritten(), 1u);
    EXPECT_TRUE(shape.byLocalId().empty());
    // Even without a range to cover, the guard write is still recorded as a range.
    EXPECT_EQ(shape.ranges().size(), 1u);
}

}  // namespace
}  // namespace kernelsweep
