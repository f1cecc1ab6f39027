// Hints on simulated read-backs: each kernel mistake gets its hint in the
// scenario that shows it, and a correct kernel, an unstable device or a kernel
// that merely stopped early get none.

#include "kernelsweep/check/run_hints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kernelsweep/check/item_check.h"
#include "simulated_kernels.h"

namespace kernelsweep {
namespace {

using testing::Fault;

struct Shape {
    const char* name;
    std::uint32_t start, count, local, cacheItems;
};

// The battery's ranges (with the synthetic items, the Cache size only decides
// which items a seed fault spoils), and one of a start below the count.
constexpr Shape kKernelcheckLaunch{"kernelcheck-launch", 0, 64, 64, 12345};
constexpr Shape kAcrossCacheEnd{"across-cache-end", 10265, 4161, 64, 12345};
constexpr Shape kEpochTail{"epoch0-tail", 16776162, 1024, 64, 262139};
constexpr Shape kLargeCache{"large-cache", 1048071, 1024, 64, 1048583};
constexpr Shape kSmallStart{"small-start", 100, 4161, 64, 12345};
constexpr Shape kOddLocal{"odd-local", 777, 1000, 48, 12345};
constexpr Shape kAcross24Bits{"epoch1-across-2^24", 16776960, 512, 64, 264179};
constexpr Shape kWideLaunch{"wide-launch", 200, 65836, 256, 1031};

struct Case {
    Fault fault;
    Shape shape;
    std::vector<HintKind> hints;
    bool passes = false;  // every item matches and the guard is untouched
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << "fault " << static_cast<int>(c.fault) << " in " << c.shape.name;
}

std::vector<HintKind> kinds(const std::vector<Hint>& hints) {
    std::vector<HintKind> result;
    for (const Hint& hint : hints)
        result.push_back(hint.kind);
    return result;
}

// The hints on a simulated launch over shape's range.
std::vector<Hint> hintsOf(const testing::SimulatedLaunch& launch, const Shape& shape) {
    ReadBack rb;
    rb.expected = launch.expected.data();
    rb.got = launch.got.data();
    rb.start = shape.start;
    rb.count = shape.count;
    rb.localSize = shape.local;
    rb.cacheItems = shape.cacheItems;
    rb.fillPattern = testing::kFill;
    rb.guard = launch.guard.data();
    rb.guardItems = launch.guardItems;
    return findRunHints(rb, testing::syntheticItem);
}

class RunHints : public ::testing::TestWithParam<Case> {};

TEST_P(RunHints, NameTheMistakeTheReadBackShows) {
    const Case& c = GetParam();
    const testing::SimulatedLaunch launch =
        testing::simulate(c.fault, c.shape.start, c.shape.count, c.shape.local, c.shape.cacheItems);

    ItemTally tally;
    tallyItems(launch.expected.data(), launch.got.data(), c.shape.start, c.shape.count, testing::kFill, tally);
    tallyGuard(launch.guard, testing::kFill, tally);
    EXPECT_EQ(tally.passed(), c.passes);

    const std::vector<Hint> hints = hintsOf(launch, c.shape);
    EXPECT_EQ(kinds(hints), c.hints);
    for (const Hint& hint : hints) {
        EXPECT_FALSE(hint.text.empty());
        EXPECT_EQ(hint.text.find('\n'), std::string::npos) << hint.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    FaultClasses, RunHints,
    ::testing::Values(Case{Fault::localIdRepeats, kAcrossCacheEnd, {HintKind::localIdIndex}},
                      // Every group writes the first group's places: later places stay unwritten, as a
                      // kernel whose later groups skip their items leaves them.
                      Case{Fault::localIdOverwrites, kAcrossCacheEnd, {HintKind::firstGroupOnly}},
                      Case{Fault::localIdRepeats, kOddLocal, {HintKind::localIdIndex}},
                      Case{Fault::startIgnored, kAcrossCacheEnd, {HintKind::startIgnored}},
                      Case{Fault::startIgnored, kEpochTail, {HintKind::startIgnored}},
                      Case{Fault::startTwice, kAcrossCacheEnd, {HintKind::startTwice}},
                      Case{Fault::startTwice, kOddLocal, {HintKind::startTwice}},
                      // Nothing of the range written: the cause needs another run.
                      Case{Fault::storedAtStartPlusI, kAcrossCacheEnd, {HintKind::unwrittenPastStart}},
                      Case{Fault::storedAtStartPlusI, kWideLaunch, {HintKind::offsetByStart}},
                      Case{Fault::endOfRange, kAcrossCacheEnd, {HintKind::unwrittenPastStart}},
                      Case{Fault::endOfRange, kWideLaunch, {HintKind::endOfRange}},
                      Case{Fault::endOfRange, kSmallStart, {HintKind::endOfRange}},
                      Case{Fault::accumulatedXor, kAcrossCacheEnd, {HintKind::accumulated}},
                      Case{Fault::accumulatedXor, kKernelcheckLaunch, {HintKind::accumulated}},
                      Case{Fault::boundsOffByOne, kAcrossCacheEnd, {HintKind::boundsOffByOne}},
                      Case{Fault::boundsOffByOne, kWideLaunch, {HintKind::boundsOffByOne}},
                      Case{Fault::launchIndex16Bits, kWideLaunch, {HintKind::launchIndex16Bits}},
                      Case{Fault::groupSizeAs64, kWideLaunch, {HintKind::groupSizeAssumed}},
                      Case{Fault::index24Bits, kAcross24Bits, {HintKind::arithmetic24Bits}},
                      Case{Fault::storedAtStartPlusI, kSmallStart, {HintKind::offsetByStart}},
                      Case{Fault::noBoundsCheck, kAcrossCacheEnd, {HintKind::noBoundsCheck}},
                      Case{Fault::noBoundsCheck, kOddLocal, {HintKind::noBoundsCheck}},
                      Case{Fault::seedNotModulo, kAcrossCacheEnd, {HintKind::seedNotModulo}},
                      Case{Fault::seedNotModulo, kLargeCache, {HintKind::seedNotModulo}},
                      Case{Fault::offset16Bits, kAcrossCacheEnd, {HintKind::offset16Bits}}));

// Every mistake above passes kernelcheck's own launch, and a correct kernel
// passes everywhere: no hint may fire on a run whose items all match.
INSTANTIATE_TEST_SUITE_P(
    Passing, RunHints,
    ::testing::Values(Case{Fault::none, kKernelcheckLaunch, {}, true}, Case{Fault::none, kAcrossCacheEnd, {}, true},
                      Case{Fault::none, kEpochTail, {}, true}, Case{Fault::none, kLargeCache, {}, true},
                      Case{Fault::none, kOddLocal, {}, true}, Case{Fault::localIdRepeats, kKernelcheckLaunch, {}, true},
                      Case{Fault::startIgnored, kKernelcheckLaunch, {}, true},
                      Case{Fault::startTwice, kKernelcheckLaunch, {}, true},
                      Case{Fault::storedAtStartPlusI, kKernelcheckLaunch, {}, true},
                      Case{Fault::noBoundsCheck, kKernelcheckLaunch, {}, true},
                      Case{Fault::seedNotModulo, kKernelcheckLaunch, {}, true},
                      Case{Fault::offset16Bits, kKernelcheckLaunch, {}, true},
                      // The launch shapes real hosts use, on sound kernels and on faults they do not show.
                      Case{Fault::none, kWideLaunch, {}, true}, Case{Fault::none, kAcross24Bits, {}, true},
                      Case{Fault::groupSizeAs64, kAcrossCacheEnd, {}, true},
                      Case{Fault::launchIndex16Bits, kAcrossCacheEnd, {}, true},
                      Case{Fault::index24Bits, kEpochTail, {}, true},
                      Case{Fault::boundsOffByOne, kKernelcheckLaunch, {}, true}));

// Failures with no recognisable shape get no hint rather than a wrong one.
INSTANTIATE_TEST_SUITE_P(
    Shapeless, RunHints,
    ::testing::Values(Case{Fault::flippedWord, kAcrossCacheEnd, {}}, Case{Fault::flippedWord, kEpochTail, {}},
                      Case{Fault::crashedHalfway, kAcrossCacheEnd, {}}, Case{Fault::allItemsWrong, kEpochTail, {}},
                      Case{Fault::allItemsWrong, kAcrossCacheEnd, {}}, Case{Fault::allItemsWrong, kAcross24Bits, {}},
                      Case{Fault::flippedWord, kWideLaunch, {}}, Case{Fault::crashedHalfway, kWideLaunch, {}}));

// A result offset kept in 16 bits wraps at item 4096 when it counts Words and
// at item 1024 when it counts bytes. Where no item of the range is right, a
// wrap at 4096 also leaves every item below 1024 holding an item a multiple of
// 1024 later, so the hint must still name the wrap the read-back shows.
struct WrapCase {
    const char* name;
    Fault fault;
    Shape shape;
    std::uint32_t period;
};

std::ostream& operator<<(std::ostream& out, const WrapCase& c) {
    return out << c.name;
}

class OffsetWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(OffsetWrap, HintNamesTheItemTheOffsetWrapsFrom) {
    const WrapCase& c = GetParam();
    const testing::SimulatedLaunch launch =
        testing::simulate(c.fault, c.shape.start, c.shape.count, c.shape.local, c.shape.cacheItems);
    const std::vector<Hint> hints = hintsOf(launch, c.shape);
    ASSERT_EQ(kinds(hints), std::vector<HintKind>{HintKind::offset16Bits});
    const std::string from = "items from " + std::to_string(c.period) + " on ";
    EXPECT_EQ(hints[0].text.rfind(from, 0), 0u) << hints[0].text;
}

constexpr Shape kJustPast1024{"just-past-1024", 5000, 1100, 64, 12345};

INSTANTIATE_TEST_SUITE_P(
    Periods, OffsetWrap,
    ::testing::Values(WrapCase{"Words, the head of the range overwritten", Fault::offset16Bits, kAcrossCacheEnd, 4096},
                      WrapCase{"Words, every item overwritten", Fault::offset16Bits, kWideLaunch, 4096},
                      WrapCase{"bytes, the head of the range overwritten", Fault::byteOffset16Bits, kJustPast1024,
                               1024},
                      WrapCase{"bytes, every item overwritten", Fault::byteOffset16Bits, kAcrossCacheEnd, 1024},
                      WrapCase{"bytes, a wide launch", Fault::byteOffset16Bits, kWideLaunch, 1024}));

TEST(RunHintsEdges, NothingWrittenAtStartZeroIsNotBlamedOnStartIndex) {
    const testing::SimulatedLaunch launch = testing::simulate(Fault::none, 0, 256, 64, 12345);
    std::vector<std::uint32_t> untouched(launch.got.size(), testing::kFill);
    ReadBack rb{launch.expected.data(), untouched.data(), 0, 256, 64, 12345, testing::kFill, nullptr, 0};
    EXPECT_EQ(kinds(findRunHints(rb, testing::syntheticItem)), std::vector<HintKind>{HintKind::nothingWritten});
}

TEST(RunHintsEdges, ShiftNearTheTopOfTheIndexRangeDoesNotWrap) {
    // A kernel adding startIndex twice past 2^31 computes 2 * start + i modulo
    // 2^32. Those items lie beyond 2^32, not at the wrapped indices: no hint,
    // and nothing derived there.
    const std::uint32_t start = 0x90000000u, count = 128;
    std::vector<std::uint32_t> expected(count * kItemWords), got(count * kItemWords);
    for (std::uint32_t i = 0; i < count; ++i) {
        testing::syntheticItem(start + i, &expected[i * kItemWords]);
        testing::syntheticItem(2 * start + i, &got[i * kItemWords]);  // wraps in 32 bits
    }
    std::vector<std::uint32_t> derivedIndices;
    auto derive = [&](std::uint32_t index, std::uint32_t* out) {
        derivedIndices.push_back(index);
        testing::syntheticItem(index, out);
    };
    ReadBack rb{expected.data(), got.data(), start, count, 64, 12345, testing::kFill, nullptr, 0};
    EXPECT_EQ(kinds(findRunHints(rb, derive)), std::vector<HintKind>{});
    for (std::uint32_t index : derivedIndices)
        EXPECT_LT(index, count) << "derived only the items startIndex places before the range";
}

// Read-backs built item by item, for shapes the simulated kernels do not make.
// got(j) gets item j of the read-back; expected(k) writes the host's item k.
using Writer = void (*)(std::uint32_t j, std::uint32_t* out, std::uint32_t start, std::uint32_t count);

struct BuiltCase {
    const char* name;
    std::uint32_t start, count;
    Writer writeGot;
    std::vector<HintKind> hints;
};

std::ostream& operator<<(std::ostream& out, const BuiltCase& c) {
    return out << c.name;
}

class BuiltReadBacks : public ::testing::TestWithParam<BuiltCase> {};

TEST_P(BuiltReadBacks, GetTheirHintAndNoOther) {
    const BuiltCase& c = GetParam();
    std::vector<std::uint32_t> expected(std::size_t{c.count} * kItemWords), got(expected.size());
    for (std::uint32_t j = 0; j < c.count; ++j) {
        testing::syntheticItem(c.start + j, &expected[j * kItemWords]);
        c.writeGot(j, &got[j * kItemWords], c.start, c.count);
    }
    ReadBack rb{expected.data(), got.data(), c.start, c.count, 64, 1u << 30, testing::kFill, nullptr, 0};
    EXPECT_EQ(kinds(findRunHints(rb, testing::syntheticItem)), c.hints);
}

void fill(std::uint32_t* out) {
    std::fill(out, out + kItemWords, testing::kFill);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BuiltReadBacks,
    ::testing::Values(
        // The first 16 items hold the item 5 places later, the rest are wrong
        // items: the shift must hold beyond the first few items to be named.
        BuiltCase{"shifted head only",
                  1000,
                  256,
                  [](std::uint32_t j, std::uint32_t* out, std::uint32_t start, std::uint32_t) {
                      if (j < 16)
                          testing::syntheticItem(start + j + 5, out);
                      else
                          testing::wrongItem(start + j, out);
                  },
                  {}},
        // Items 0..4095 right, the rest unwritten: the first write to each of
        // 4096 slots won and the later ones were lost.
        BuiltCase{"4096 right, the rest unwritten",
                  10265,
                  8192,
                  [](std::uint32_t j, std::uint32_t* out, std::uint32_t start, std::uint32_t) {
                      if (j < 4096)
                          testing::syntheticItem(start + j, out);
                      else
                          fill(out);
                  },
                  {HintKind::offset16Bits}},
        // The item of global id g stored at g % 1024: each of the first 1024
        // places holds the last item written there.
        BuiltCase{"stored at gid % 1024",
                  10265,
                  4161,
                  [](std::uint32_t j, std::uint32_t* out, std::uint32_t start, std::uint32_t count) {
                      if (j >= 1024) return fill(out);
                      std::uint32_t last = j;
                      while (last + 1024 < count)
                          last += 1024;
                      testing::syntheticItem(start + last, out);
                  },
                  {HintKind::offset16Bits}},
        // Stored at gid % 4096 by racing work-groups: here one pass over the
        // slots won everywhere, so every written item is the host's item
        // 45056 places later. A sample of places agrees on that shift; the
        // wrap still names the cause, and no constant shift is blamed.
        BuiltCase{"stored at gid % 4096, one pass won every place",
                  200,
                  65836,
                  [](std::uint32_t j, std::uint32_t* out, std::uint32_t start, std::uint32_t) {
                      if (j >= 4096) return fill(out);
                      testing::syntheticItem(start + j + 11 * 4096, out);
                  },
                  {HintKind::offset16Bits}}),
    [](const ::testing::TestParamInfo<BuiltCase>& info) { return "Case" + std::to_string(info.index); });

// Read-backs at the edges of each rule: launches split below the range, part
// of the items past a limit, the host's Word plus the fill, a guard written by
// exactly one of two spare work-items, and the spare work-items of a split
// range's last launch. Each names the hint and a piece of its text.
struct EdgeCase {
    const char* name;
    std::uint32_t start, count, local, itemsPerLaunch;
    std::function<void(std::uint32_t j, std::uint32_t* out, std::uint32_t start)> writeGot;
    std::uint32_t guardWritten;  // guard items written, each with the item that follows the range there
    std::vector<HintKind> hints;
    const char* text;  // in the first hint's text
};

std::ostream& operator<<(std::ostream& out, const EdgeCase& c) {
    return out << c.name;
}

class RunHintEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(RunHintEdges, GetTheirHintWithItsFigures) {
    const EdgeCase& c = GetParam();
    std::vector<std::uint32_t> expected(std::size_t{c.count} * kItemWords), got(expected.size());
    for (std::uint32_t j = 0; j < c.count; ++j) {
        testing::syntheticItem(c.start + j, &expected[j * kItemWords]);
        c.writeGot(j, &got[j * kItemWords], c.start);
    }
    std::vector<std::uint32_t> guard(std::size_t{c.local} * kItemWords, testing::kFill);
    for (std::uint32_t k = 0; k < c.guardWritten; ++k)
        testing::syntheticItem(c.start + c.count + k, &guard[k * kItemWords]);
    ReadBack rb{expected.data(), got.data(),     c.start,      c.count, c.local,
                1u << 30,        testing::kFill, guard.data(), c.local, c.itemsPerLaunch};
    const std::vector<Hint> hints = findRunHints(rb, testing::syntheticItem);
    EXPECT_EQ(kinds(hints), c.hints);
    ASSERT_FALSE(hints.empty());
    EXPECT_NE(hints.front().text.find(c.text), std::string::npos) << hints.front().text;
}

void rightItem(std::uint32_t j, std::uint32_t* out, std::uint32_t start) {
    testing::syntheticItem(start + j, out);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, RunHintEdges,
    ::testing::Values(
        EdgeCase{"16-bit launch index in each of two launches of 100000",
                 0,
                 200000,
                 64,
                 100000,
                 [](std::uint32_t j, std::uint32_t* out, std::uint32_t start) {
                     if (j % 100000 >= 65536)
                         testing::wrongItem(start + j, out);
                     else
                         testing::syntheticItem(start + j, out);
                 },
                 0,
                 {HintKind::launchIndex16Bits},
                 "from launch index 65536 on differ"},
        EdgeCase{"three quarters of the items past 2^24 wrong",
                 (1u << 24) - 256,
                 1024,
                 64,
                 0,
                 [](std::uint32_t j, std::uint32_t* out, std::uint32_t start) {
                     if (j >= 256 && j % 4 != 0)
                         testing::wrongItem(start + j, out);
                     else
                         testing::syntheticItem(start + j, out);
                 },
                 0,
                 {HintKind::arithmetic24Bits},
                 "576 of the 768 from 2^24 on differ"},
        EdgeCase{"every Word the host's plus the fill",
                 5000,
                 256,
                 64,
                 0,
                 [](std::uint32_t j, std::uint32_t* out, std::uint32_t start) {
                     testing::syntheticItem(start + j, out);
                     for (std::size_t w = 0; w < kItemWords; ++w)
                         out[w] += testing::kFill;
                 },
                 0,
                 {HintKind::accumulated},
                 "host's Word plus the fill pattern 0xA5A5A5A5 the buffer held: the result accumulated into (+=)"},
        EdgeCase{"one of exactly two spare work-items wrote the next item",
                 5000,
                 62,
                 64,
                 0,
                 rightItem,
                 1,
                 {HintKind::boundsOffByOne},
                 "exactly one of the 2 spare work-items"},
        EdgeCase{"split launches: the spare work-items of the last launch of 452",
                 5000,
                 2500,
                 64,
                 1024,
                 rightItem,
                 1,
                 {HintKind::boundsOffByOne},
                 "exactly one of the 60 spare"},
        EdgeCase{"split launches of 1024 at local 48, the last one whole",
                 5000,
                 3072,
                 48,
                 1024,
                 rightItem,
                 1,
                 {HintKind::boundsOffByOne},
                 "exactly one of the 32 spare"}));

constexpr std::uint32_t kEvidenceCacheItems = 1u << 30;
constexpr std::uint32_t kForeignGuardWrite = ~0u;  // guardWritten: one guard item holds an item that does not follow

// Every hint beside its nearest neighbour: the read-back that shows the
// hint's evidence, and the same read-back without it, which must get the
// neighbour's hint (or none) instead. The cross-run hints are told apart in
// SweepHints ("sign-extended halves" against "index kept in 16 bits"), the
// state-between-launches hint in HintConfirmation (a repeat that passes alone).
struct Evidence {
    HintKind hint;
    const char* evidence;  // what separates it from the neighbour
    EdgeCase with;         // its hints: {hint}
    EdgeCase without;      // its hints: the neighbour's
};

std::ostream& operator<<(std::ostream& out, const Evidence& e) {
    return out << e.evidence;
}

std::vector<HintKind> hintsOf(const EdgeCase& c) {
    std::vector<std::uint32_t> expected(std::size_t{c.count} * kItemWords), got(expected.size());
    for (std::uint32_t j = 0; j < c.count; ++j) {
        testing::syntheticItem(c.start + j, &expected[j * kItemWords]);
        c.writeGot(j, &got[j * kItemWords], c.start);
    }
    std::vector<std::uint32_t> guard(std::size_t{c.local} * kItemWords, testing::kFill);
    // The guard's last item written with a foreign item: written outside, but not the items that follow.
    if (c.guardWritten == kForeignGuardWrite)
        testing::wrongItem(0, &guard[(c.local - 1) * kItemWords]);
    else
        for (std::uint32_t k = 0; k < c.guardWritten; ++k)
            testing::syntheticItem(c.start + c.count + k, &guard[k * kItemWords]);
    ReadBack rb{expected.data(),     got.data(),     c.start,      c.count, c.local,
                kEvidenceCacheItems, testing::kFill, guard.data(), c.local, c.itemsPerLaunch};
    return kinds(findRunHints(rb, testing::syntheticItem));
}

class HintEvidence : public ::testing::TestWithParam<Evidence> {};

TEST_P(HintEvidence, SeparatesTheHintFromItsNearestNeighbour) {
    const Evidence& e = GetParam();
    EXPECT_EQ(hintsOf(e.with), std::vector<HintKind>{e.hint}) << "with the evidence";
    EXPECT_EQ(hintsOf(e.without), e.without.hints) << "without it";
}

// A writer for read-backs: item j of the read-back as a function of its dataset index.
template <typename F>
std::function<void(std::uint32_t, std::uint32_t*, std::uint32_t)> items(F f) {
    return [f](std::uint32_t j, std::uint32_t* out, std::uint32_t start) { f(j, out, start); };
}

void unwritten(std::uint32_t, std::uint32_t* out, std::uint32_t) {
    fill(out);
}

// Right up to `upTo` items, unwritten after.
std::function<void(std::uint32_t, std::uint32_t*, std::uint32_t)> rightUpTo(std::uint32_t upTo) {
    return items([upTo](std::uint32_t j, std::uint32_t* out, std::uint32_t start) {
        if (j < upTo)
            testing::syntheticItem(start + j, out);
        else
            fill(out);
    });
}

// The host's item `shift` places away; items a shift of startIndex leaves without one are unwritten.
std::function<void(std::uint32_t, std::uint32_t*, std::uint32_t)> shiftedBy(std::int64_t shift, bool headUnwritten) {
    return items([=](std::uint32_t j, std::uint32_t* out, std::uint32_t start) {
        if (headUnwritten && j < start) return fill(out);
        testing::syntheticItem(static_cast<std::uint32_t>(std::int64_t{start} + j + shift), out);
    });
}

// Every `every`-th item from dataset index `from` on wrong, the others right.
std::function<void(std::uint32_t, std::uint32_t*, std::uint32_t)> wrongFrom(std::uint32_t from, std::uint32_t every) {
    return items([=](std::uint32_t j, std::uint32_t* out, std::uint32_t start) {
        const std::uint32_t index = start + j;
        if (index >= from && (index - from) % every == 0)
            testing::wrongItem(index, out);
        else
            testing::syntheticItem(index, out);
    });
}

// The first group right; later places hold the first group's item of their local id up to `repeatsUpTo`, then
// unwritten.
std::function<void(std::uint32_t, std::uint32_t*, std::uint32_t)> firstGroupThen(std::uint32_t local,
                                                                                 std::uint32_t repeatsUpTo) {
    return items([=](std::uint32_t j, std::uint32_t* out, std::uint32_t start) {
        if (j < local || j < repeatsUpTo)
            testing::syntheticItem(start + j % local, out);
        else
            fill(out);
    });
}

// Items from `period` on land on the first ones (the last write wins) and their own places stay unwritten.
std::function<void(std::uint32_t, std::uint32_t*, std::uint32_t)> wrappedAt(std::uint32_t period, std::uint32_t count) {
    return items([=](std::uint32_t j, std::uint32_t* out, std::uint32_t start) {
        if (j >= period) return fill(out);
        std::uint32_t last = j;
        while (last + period < count)
            last += period;
        testing::syntheticItem(start + last, out);
    });
}

// Wrong from index 65536 of each launch of `perLaunch` items on.
std::function<void(std::uint32_t, std::uint32_t*, std::uint32_t)> launchIndexPast16Bits(std::uint32_t perLaunch) {
    return items([=](std::uint32_t j, std::uint32_t* out, std::uint32_t start) {
        if (j % perLaunch >= 65536)
            testing::wrongItem(start + j, out);
        else
            testing::syntheticItem(start + j, out);
    });
}

std::function<void(std::uint32_t, std::uint32_t*, std::uint32_t)> combinedWithFill(bool byXor, std::uint32_t other) {
    return items([=](std::uint32_t j, std::uint32_t* out, std::uint32_t start) {
        testing::syntheticItem(start + j, out);
        for (std::size_t w = 0; w < kItemWords; ++w)
            out[w] = byXor ? out[w] ^ other : out[w] + other;
    });
}

INSTANTIATE_TEST_SUITE_P(
    EveryHint, HintEvidence,
    ::testing::Values(
        Evidence{HintKind::nothingWritten,
                 "nothing written at startIndex 0",
                 {"", 0, 256, 64, 0, unwritten, 0, {}, ""},
                 {"", 300, 256, 64, 0, unwritten, 0, {HintKind::unwrittenPastStart}, ""}},
        Evidence{HintKind::unwrittenPastStart,
                 "nothing written at a startIndex past the range",
                 {"", 300, 256, 64, 0, unwritten, 0, {}, ""},
                 {"", 300, 256, 64, 0, rightUpTo(64), 0, {HintKind::firstGroupOnly}, ""}},
        Evidence{HintKind::offsetByStart,
                 "the first startIndex items unwritten, the rest shifted by startIndex",
                 {"", 100, 4161, 64, 0, shiftedBy(-100, true), 0, {}, ""},
                 {"", 100, 4161, 64, 0, shiftedBy(-100, false), 0, {HintKind::startIgnored}, ""}},
        Evidence{HintKind::startIgnored,
                 "every item the host's item startIndex places earlier",
                 {"", 5000, 1000, 64, 0, shiftedBy(-5000, false), 0, {}, ""},
                 {"", 5000, 1000, 64, 0, shiftedBy(7, false), 0, {HintKind::shifted}, ""}},
        Evidence{HintKind::startTwice,
                 "every item the host's item startIndex places later",
                 {"", 5000, 1000, 64, 0, shiftedBy(5000, false), 0, {}, ""},
                 {"", 5000, 1000, 64, 0, shiftedBy(7, false), 0, {HintKind::shifted}, ""}},
        Evidence{HintKind::shifted,
                 "the same shift on items spread over the whole range",
                 {"", 5000, 1000, 64, 0, shiftedBy(7, false), 0, {}, ""},
                 {"",
                  5000,
                  1000,
                  64,
                  0,
                  items([](std::uint32_t j, std::uint32_t* out, std::uint32_t start) {
                      if (j < 16)
                          testing::syntheticItem(start + j + 7, out);
                      else
                          testing::wrongItem(start + j, out);
                  }),
                  0,
                  {},
                  ""}},
        Evidence{HintKind::endOfRange,
                 "exactly the last startIndex items unwritten",
                 {"", 100, 4161, 64, 0, rightUpTo(4061), 0, {}, ""},
                 {"", 100, 4161, 64, 0, rightUpTo(4060), 0, {}, ""}},
        Evidence{HintKind::accumulated,
                 "every Word the host's combined with the fill pattern the buffer held",
                 {"", 5000, 256, 64, 0, combinedWithFill(true, testing::kFill), 0, {}, ""},
                 {"", 5000, 256, 64, 0, combinedWithFill(true, 0x12345678u), 0, {}, ""}},
        Evidence{HintKind::launchIndex16Bits,
                 "the items from 65536 on differ in each launch, counted from the launch's start",
                 {"", 0, 200000, 64, 100000, launchIndexPast16Bits(100000), 0, {}, ""},
                 {"", 0, 200000, 64, 0, launchIndexPast16Bits(100000), 0, {}, ""}},
        Evidence{HintKind::groupSizeAssumed,
                 "right up to where groups of a smaller size would reach",
                 {"", 200, 65836, 256, 0, rightUpTo(257 * 64 + 256), 0, {}, ""},
                 {"", 200, 65836, 256, 0, rightUpTo(256), 0, {HintKind::firstGroupOnly}, ""}},
        Evidence{HintKind::arithmetic24Bits,
                 "at least half of the items from 2^24 on differ, all before match",
                 {"", (1u << 24) - 256, 1024, 64, 0, wrongFrom(1u << 24, 2), 0, {}, ""},
                 {"", (1u << 24) - 256, 1024, 64, 0, wrongFrom(1u << 24, 3), 0, {}, ""}},
        Evidence{HintKind::offset16Bits,
                 "items from 4096 land on the first ones, a period no work-group size gives",
                 {"", 10265, 10000, 64, 0, wrappedAt(4096, 10000), 0, {}, ""},
                 {"", 10265, 10000, 64, 0, wrappedAt(3000, 10000), 0, {}, ""}},
        Evidence{HintKind::localIdIndex,
                 "later work-groups repeat the first group's items",
                 {"", 10265, 4161, 64, 0, firstGroupThen(64, 4161), 0, {}, ""},
                 {"", 10265, 4161, 64, 0, firstGroupThen(64, 0), 0, {HintKind::firstGroupOnly}, ""}},
        Evidence{HintKind::firstGroupOnly,
                 "only the first work-group written",
                 {"", 10265, 4161, 64, 0, rightUpTo(64), 0, {}, ""},
                 {"", 10265, 4161, 64, 0, rightUpTo(2048), 0, {}, ""}},
        Evidence{HintKind::seedNotModulo,
                 "the items differ from the Cache's Item count on",
                 {"", kEvidenceCacheItems - 100, 1000, 64, 0, wrongFrom(kEvidenceCacheItems, 1), 0, {}, ""},
                 {"", kEvidenceCacheItems - 100, 1000, 64, 0, wrongFrom(kEvidenceCacheItems + 64, 1), 0, {}, ""}},
        Evidence{HintKind::boundsOffByOne,
                 "one of several spare work-items wrote, the item right after the range",
                 {"", 5000, 62, 64, 0, rightUpTo(62), 1, {}, ""},
                 {"", 5000, 62, 64, 0, rightUpTo(62), 2, {HintKind::noBoundsCheck}, ""}},
        Evidence{HintKind::noBoundsCheck,
                 "the guard holds the items that follow the range",
                 {"", 5000, 62, 64, 0, rightUpTo(62), 2, {}, ""},
                 {"", 5000, 62, 64, 0, rightUpTo(62), kForeignGuardWrite, {}, ""}}));

// Where the first written wrong item came from: among the range's own host
// items, or where a shift by startIndex or by a work-group reaches outside it.
TEST(MisplacedItem, TheFirstWrittenWrongItemIsFoundAmongTheHostsItemsAndTheShiftedPlaces) {
    constexpr std::uint32_t kStart = 10265, kCount = 4161, kLocal = 64;
    const struct {
        const char* what;
        std::function<void(std::uint32_t, std::uint32_t*, std::uint32_t)> writeGot;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> misplaced;  // (item, holds)
    } cases[] = {
        {"every item 64 places later", shiftedBy(64, false), std::pair{kStart, kStart + 64}},
        {"every item 7 places later", shiftedBy(7, false), std::pair{kStart, kStart + 7}},
        {"every item dataset item i", shiftedBy(-std::int64_t{kStart}, false), std::pair{kStart, 0u}},
        {"every item dataset item 2 * startIndex + i", shiftedBy(kStart, false), std::pair{kStart, 2 * kStart}},
        {"every item a work-group earlier", shiftedBy(-std::int64_t{kLocal}, false),
         std::pair{kStart, kStart - kLocal}},
        {"the first unwritten, the next one shifted",
         items([](std::uint32_t j, std::uint32_t* out, std::uint32_t start) {
             if (j == 0) return fill(out);
             testing::syntheticItem(start + j + 3, out);
         }),
         std::pair{kStart + 1, kStart + 4}},
        {"the first group's items again", firstGroupThen(kLocal, kCount), std::pair{kStart + kLocal, kStart}},
        {"wrong items of no place", wrongFrom(kStart, 1), std::nullopt},
        {"every item 3 places earlier: outside the range and no shift of startIndex or a group", shiftedBy(-3, false),
         std::nullopt},
        {"nothing wrong", rightUpTo(kCount), std::nullopt},
        {"only unwritten items", rightUpTo(64), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint32_t> expected(std::size_t{kCount} * kItemWords), got(expected.size());
        for (std::uint32_t j = 0; j < kCount; ++j) {
            testing::syntheticItem(kStart + j, &expected[j * kItemWords]);
            c.writeGot(j, &got[j * kItemWords], kStart);
        }
        ReadBack rb{expected.data(), got.data(), kStart, kCount, kLocal, 12345, testing::kFill, nullptr, 0};
        const std::optional<Misplacement> found = findMisplacedItem(rb, testing::syntheticItem);
        ASSERT_EQ(found.has_value(), c.misplaced.has_value());
        if (!found) continue;
        EXPECT_EQ(found->item, c.misplaced->first);
        EXPECT_EQ(found->holds, c.misplaced->second);
    }
}

}  // namespace
}  // namespace kernelsweep
