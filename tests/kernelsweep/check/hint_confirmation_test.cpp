// Which hints a failed run keeps once it has been repeated alone in a fresh
// program: a repeat that passes leaves only the state-between-launches hint,
// a repeat that shows the same shape confirms it, and no repeat (or one that
// could not run) confirms nothing.

#include "kernelsweep/check/hint_confirmation.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kernelsweep {
namespace {

// Chooses how digest fills in the counts; allWrong and unwritten both match no item, but only
// unwritten marks the items as never written.
enum class Items { pass, allWrong, someWrong, unwritten };

// Each digest checks 1024 items. pass matches all of them, someWrong matches 1000, and allWrong
// and unwritten match none. Only unwritten sets the unwritten count, so allWrong means every item
// was written but wrong.
RunDigest digest(const char* kernel, std::optional<std::uint32_t> epoch, std::uint32_t cacheItems, Items items) {
    RunDigest run;
    run.kernel = kernel;
    run.cache = CacheChoice{epoch, cacheItems};
    run.checked = 1024;
    run.matching = items == Items::pass ? 1024 : items == Items::someWrong ? 1000 : 0;
    run.unwritten = items == Items::unwritten ? 1024 : 0;
    return run;
}

// A repeat that ran and passed.
IsolatedRepeat repeatThatPasses() {
    IsolatedRepeat repeat;
    repeat.produced = true;
    repeat.passed = true;
    return repeat;
}

// A repeat that ran and failed (passed is left at its default). It carries the shapes it showed,
// and everyItemWrong is what the cross-run Cache hints need in order to be confirmed.
IsolatedRepeat repeatThatFails(std::vector<HintKind> shapes, bool everyItemWrong = false) {
    IsolatedRepeat repeat;
    repeat.produced = true;
    repeat.shapes = std::move(shapes);
    repeat.everyItemWrong = everyItemWrong;
    return repeat;
}

// Moves the same digest to another device; cases use this to check that an explanation is looked
// for only on the same device.
RunDigest onDevice(RunDigest run, unsigned device) {
    run.device = device;
    return run;
}

// Only crashed is set, which is how these cases stand for a repeat that brought down its worker.
IsolatedRepeat repeatThatCrashed() {
    IsolatedRepeat repeat;
    repeat.crashed = true;
    return repeat;
}

// Each candidate is given the same one-line text ending in '?', so the candidates pass the format
// checks the test applies to returned hints.
RunEvidence evidence(RunDigest run, std::vector<HintKind> candidates, std::optional<IsolatedRepeat> repeat) {
    RunEvidence e;
    e.digest = std::move(run);
    for (HintKind kind : candidates)
        e.candidates.push_back({kind, "the shape the run showed?"});
    e.repeat = std::move(repeat);
    return e;
}

struct Case {
    const char* name;
    std::vector<RunEvidence> runs;
    // One list per run, in the same order as runs, holding the hint kinds expected to survive
    // confirmation.
    std::vector<std::vector<HintKind>> hints;  // per run
};

// Lets gtest print a failing case by its name rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

class HintConfirmation : public ::testing::TestWithParam<Case> {};

TEST_P(HintConfirmation, OnlyShapesTheIsolatedRepeatShowsAgain) {
    const Case& c = GetParam();
    // confirmHints sees all runs at once because some hints depend on other runs, such as a
    // passing smaller Cache or another run of the same kernel.
    const std::vector<std::vector<Hint>> got = confirmHints(c.runs);
    ASSERT_EQ(got.size(), c.hints.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        std::vector<HintKind> kinds;
        for (const Hint& hint : got[i]) {
            kinds.push_back(hint.kind);
            // The format rules apply to every returned hint, including those that confirmHints
            // writes itself, such as stateBetweenLaunches.
            ASSERT_FALSE(hint.text.empty()) << "run " << i;
            EXPECT_EQ(hint.text.back(), '?') << "a hint is a question: " << hint.text;
            EXPECT_EQ(hint.text.find('\n'), std::string::npos) << "a hint is one line: " << hint.text;
        }
        EXPECT_EQ(kinds, c.hints[i]) << "run " << i;
    }
}

// All five digests belong to kernel "K". kGenerated passes, kLarger and kEpochWrong fail with
// every item written and wrong, kUnwritten writes nothing, and kSomeWrong gets 24 of 1024 wrong.
// kEpochWrong alone sets an epoch.
const RunDigest kGenerated = digest("K", std::nullopt, 12345, Items::pass);
const RunDigest kLarger = digest("K", std::nullopt, 1048583, Items::allWrong);
const RunDigest kEpochWrong = digest("K", 0u, 262139, Items::allWrong);
const RunDigest kUnwritten = digest("K", std::nullopt, 12345, Items::unwritten);
const RunDigest kSomeWrong = digest("K", std::nullopt, 1031, Items::someWrong);

// A default IsolatedRepeat{} stands for a repeat that could not run. The cases expect it to
// confirm nothing, just as no repeat at all does.
INSTANTIATE_TEST_SUITE_P(
    Repeats, HintConfirmation,
    ::testing::Values(
        Case{"the same shape alone: confirmed",
             {evidence(kSomeWrong, {HintKind::launchIndex16Bits}, repeatThatFails({HintKind::launchIndex16Bits}))},
             {{HintKind::launchIndex16Bits}}},
        Case{"passes alone: results depend on earlier launches, and nothing else",
             {evidence(kUnwritten, {HintKind::unwrittenPastStart, HintKind::noBoundsCheck}, repeatThatPasses())},
             {{HintKind::stateBetweenLaunches}}},
        Case{"another shape alone: nothing confirmed",
             {evidence(kSomeWrong, {HintKind::offset16Bits}, repeatThatFails({HintKind::localIdIndex}))},
             {{}}},
        Case{"never repeated: nothing", {evidence(kSomeWrong, {HintKind::offset16Bits}, std::nullopt)}, {{}}},
        Case{"a repeat that could not run confirms nothing",
             {evidence(kSomeWrong, {HintKind::offset16Bits}, IsolatedRepeat{})},
             {{}}},
        // Smaller Caches pass, the larger fails with every item wrong: the cross-run hint
        // stands only when the repeat fails the same way, and gives way to a passing repeat.
        Case{"Cache index confirmed alone",
             {evidence(kGenerated, {}, std::nullopt), evidence(kLarger, {}, repeatThatFails({}, true))},
             {{}, {HintKind::narrowCacheIndex}}},
        Case{"Cache index not confirmed: the repeat passes",
             {evidence(kGenerated, {}, std::nullopt), evidence(kLarger, {}, repeatThatPasses())},
             {{}, {HintKind::stateBetweenLaunches}}},
        Case{"Cache index not confirmed: the repeat gets some items right",
             {evidence(kGenerated, {}, std::nullopt), evidence(kLarger, {}, repeatThatFails({}, false))},
             {{}, {}}},
        Case{"signed halves confirmed alone",
             {evidence(kGenerated, {}, std::nullopt), evidence(kEpochWrong, {}, repeatThatFails({}, true))},
             {{}, {HintKind::signExtendedCache}}},
        Case{"signed halves not confirmed: the repeat passes",
             {evidence(kGenerated, {}, std::nullopt), evidence(kEpochWrong, {}, repeatThatPasses())},
             {{}, {HintKind::stateBetweenLaunches}}}));

// A range left unwritten at startIndex > 0 is explained only by another run of
// the same kernel whose shape, confirmed alone, tells the two causes apart.
INSTANTIATE_TEST_SUITE_P(
    UnwrittenRange, HintConfirmation,
    ::testing::Values(
        Case{"stored at result[startIndex + i], shown shifted elsewhere",
             {evidence(kUnwritten, {HintKind::unwrittenPastStart}, repeatThatFails({HintKind::unwrittenPastStart})),
              evidence(kSomeWrong, {HintKind::offsetByStart}, repeatThatFails({HintKind::offsetByStart}))},
             {{HintKind::offsetByStart}, {HintKind::offsetByStart}}},
        Case{"stored past the range: the repeat crashes its worker",
             {evidence(kUnwritten, {HintKind::unwrittenPastStart}, repeatThatCrashed()),
              evidence(kSomeWrong, {HintKind::offsetByStart}, repeatThatFails({HintKind::offsetByStart}))},
             {{HintKind::offsetByStart}, {HintKind::offsetByStart}}},
        Case{"itemsToDerive as the end of the range, shown by the tail elsewhere",
             {evidence(kUnwritten, {HintKind::unwrittenPastStart}, repeatThatFails({HintKind::unwrittenPastStart})),
              evidence(kSomeWrong, {HintKind::endOfRange}, repeatThatFails({HintKind::endOfRange}))},
             {{HintKind::endOfRange}, {HintKind::endOfRange}}},
        Case{"no other run explains it",
             {evidence(kUnwritten, {HintKind::unwrittenPastStart}, repeatThatFails({HintKind::unwrittenPastStart}))},
             {{}}},
        Case{"the explaining run is another kernel's",
             {evidence(kUnwritten, {HintKind::unwrittenPastStart}, repeatThatFails({HintKind::unwrittenPastStart})),
              evidence(digest("Other", std::nullopt, 1031, Items::someWrong), {HintKind::offsetByStart},
                       repeatThatFails({HintKind::offsetByStart}))},
             {{}, {HintKind::offsetByStart}}},
        Case{"the explaining run is the same kernel's on another device",
             {evidence(kUnwritten, {HintKind::unwrittenPastStart}, repeatThatFails({HintKind::unwrittenPastStart})),
              evidence(onDevice(kSomeWrong, 1), {HintKind::offsetByStart}, repeatThatFails({HintKind::offsetByStart}))},
             {{}, {HintKind::offsetByStart}}},
        // A crashed repeat wrote outside its buffers, which a kernel that stops
        // early never does: the end-of-range run cannot explain it, the shifted one can.
        Case{"a crashed repeat is not explained by the end of the range",
             {evidence(kUnwritten, {HintKind::unwrittenPastStart}, repeatThatCrashed()),
              evidence(kSomeWrong, {HintKind::endOfRange}, repeatThatFails({HintKind::endOfRange})),
              evidence(kSomeWrong, {HintKind::offsetByStart}, repeatThatFails({HintKind::offsetByStart}))},
             {{HintKind::offsetByStart}, {HintKind::endOfRange}, {HintKind::offsetByStart}}},
        Case{"the explaining run passes alone",
             {evidence(kUnwritten, {HintKind::unwrittenPastStart}, repeatThatFails({HintKind::unwrittenPastStart})),
              evidence(kSomeWrong, {HintKind::offsetByStart}, repeatThatPasses())},
             {{}, {HintKind::stateBetweenLaunches}}}));

TEST(HintConfirmation, RepeatsOnlyRunsWithAShapeOrEveryItemWrong) {
    // A run flagged failedToRun is expected not to be worth repeating even though its counts match
    // kLarger's, which is worth repeating.
    RunDigest refused = kLarger;
    refused.failedToRun = true;
    // Half the items unwritten and none matching: not every item is wrong, so
    // the cross-run hints (which read "every item wrong") have nothing to confirm.
    RunDigest halfUnwritten = kLarger;
    // Matching is still 0, but half the items are unwritten rather than wrong, so every item is no
    // longer wrong.
    halfUnwritten.unwritten = halfUnwritten.checked / 2;
    const struct {
        const char* what;
        RunEvidence run;
        bool worth;
    } cases[] = {
        {"a shape", evidence(kSomeWrong, {HintKind::offset16Bits}, std::nullopt), true},
        {"every item written and wrong", evidence(kLarger, {}, std::nullopt), true},
        {"an unstable device's few spoilt items", evidence(kSomeWrong, {}, std::nullopt), false},
        {"a passing run", evidence(kGenerated, {}, std::nullopt), false},
        {"a run that did not run", evidence(refused, {}, std::nullopt), false},
        {"none matching, half unwritten, no shape", evidence(halfUnwritten, {}, std::nullopt), false},
    };
    // worthRepeating is judged from the run's own digest and candidates; none of these cases has a
    // repeat.
    for (const auto& c : cases)
        EXPECT_EQ(worthRepeating(c.run), c.worth) << c.what;
}

}  // namespace
}  // namespace kernelsweep
