// Hints on simulated read-backs: each kernel mistake gets its hint in the
// scenario that shows it, and a correct kernel, an unstable device or a kernel
// that merely stopped early get none.

#include "kernelsweep/check/run_hints.h"

#include <gtest/gtest.h>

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

class RunHints : public ::testing::TestWithParam<Case> {};

TEST_P(RunHints, NameTheMistakeTheReadBackShows) {
    const Case& c = GetParam();
    const testing::SimulatedLaunch launch =
        testing::simulate(c.fault, c.shape.start, c.shape.count, c.shape.local, c.shape.cacheItems);

    ItemTally tally;
    tallyItems(launch.expected.data(), launch.got.data(), c.shape.start, c.shape.count, testing::kFill, tally);
    tallyGuard(launch.guard, testing::kFill, tally);
    EXPECT_EQ(tally.passed(), c.passes);

    ReadBack rb;
    rb.expected = launch.expected.data();
    rb.got = launch.got.data();
    rb.start = c.shape.start;
    rb.count = c.shape.count;
    rb.localSize = c.shape.local;
    rb.cacheItems = c.shape.cacheItems;
    rb.fillPattern = testing::kFill;
    rb.guard = launch.guard.data();
    rb.guardItems = launch.guardItems;
    const std::vector<Hint> hints = findRunHints(rb, testing::syntheticItem);
    EXPECT_EQ(kinds(hints), c.hints);
    for (const Hint& hint : hints) {
        EXPECT_FALSE(hint.text.empty());
        EXPECT_EQ(hint.text.find('\n'), std::string::npos) << hint.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    FaultClasses, RunHints,
    ::testing::Values(Case{Fault::localIdRepeats, kAcrossCacheEnd, {HintKind::localIdIndex}},
                      Case{Fault::localIdOverwrites, kAcrossCacheEnd, {HintKind::localIdIndex}},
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

TEST(RunHintsEdges, NothingWrittenAtStartZeroIsNotBlamedOnStartIndex) {
    const testing::SimulatedLaunch launch = testing::simulate(Fault::none, 0, 256, 64, 12345);
    std::vector<std::uint32_t> untouched(launch.got.size(), testing::kFill);
    ReadBack rb{launch.expected.data(), untouched.data(), 0, 256, 64, 12345, testing::kFill, nullptr, 0};
    EXPECT_EQ(kinds(findRunHints(rb, testing::syntheticItem)), std::vector<HintKind>{HintKind::nothingWritten});
}

TEST(RunHintsEdges, ShiftNearTheTopOfTheIndexRangeDoesNotWrap) {
    // startIndex counted twice past 2^31 would need items beyond 2^32: no hint, and no derivation there.
    const std::uint32_t start = 0x90000000u;
    const testing::SimulatedLaunch launch = testing::simulate(Fault::startIgnored, start, 128, 64, 12345);
    std::vector<std::uint32_t> got = launch.got;
    // Make the read-back look like 2 * start + i, which does not exist in 32 bits.
    for (std::uint32_t i = 0; i < 128; ++i)
        testing::wrongItem(start + i, got.data() + i * 16);
    std::vector<std::uint32_t> derivedIndices;
    auto derive = [&](std::uint32_t index, std::uint32_t* out) {
        derivedIndices.push_back(index);
        testing::syntheticItem(index, out);
    };
    ReadBack rb{launch.expected.data(), got.data(), start, 128, 64, 12345, testing::kFill, nullptr, 0};
    EXPECT_TRUE(findRunHints(rb, derive).empty());
    for (std::uint32_t index : derivedIndices)
        EXPECT_LT(index, start) << "derived only the items below the range";
}

}  // namespace
}  // namespace kernelsweep
