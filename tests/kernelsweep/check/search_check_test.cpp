// The check of one Search launch against the host's hashes, on found buffers
// written by simulated kernels: a right one, and one per kind of mistake a
// search kernel makes. The host's hash is a stand-in (a mixing function of
// the nonce), which is all the check relies on.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "kernelsweep/check/search_check.h"
#include "kernelsweep/check/verified_windows.h"
#include "simulated_search.h"

namespace kernelsweep {
namespace {

using namespace simsearch;

// Runs simulated kernel bodies through checkWhole and checkSearchLaunch and asserts on the fields
// of the SearchLaunchCheck each returns. Every body is a lambda called once per launch index g,
// which reports or stores nonces into a FoundBuffer the way a search kernel writes its found
// buffer. A right kernel must pass with found[0] exact. Each faulty body must fail and be sorted
// into its kind: missed, false, high-word, duplicate, unwritten, stray or past-capacity entries.
// The last test checks only verified windows, where completeness is demanded inside them but every
// reported nonce is still hashed.
std::vector<std::uint64_t> noncesOf(const std::vector<NonceHash>& list) {
    std::vector<std::uint64_t> nonces;
    for (const NonceHash& entry : list) nonces.push_back(entry.nonce);
    return nonces;
}

std::vector<std::uint64_t> noncesOf(const std::vector<FalseSolution>& list) {
    std::vector<std::uint64_t> nonces;
    for (const FalseSolution& entry : list) nonces.push_back(entry.nonce);
    return nonces;
}

TEST(SearchLaunchCheck, ARightKernelPassesWithItsCountExact) {
    const std::vector<SearchLaunch> launches = {
        {{0, 4096}, kSixteenth, 1024},
        {{0xFFFFFFFFull - 2000, 4096}, kSixteenth, 1024},       // across 2^32
        {{0xFFFFFFFFFFFFFFFFull - 4095, 4096}, kSixteenth, 1024},  // up to the last nonce
        {{1000, 512}, ~std::uint64_t{0}, 100},                   // every nonce solves: the count passes capacity
        {{1000, 512}, 0, 4},                                     // none does
    };
    for (const SearchLaunch& launch : launches) {
        SCOPED_TRACE(launch.nonces.first);
        // The trace carries the launch's first nonce, so a failure names the launch that produced
        // it.
        const SearchLaunchCheck check = checkWhole(launch, rightKernel);
        EXPECT_TRUE(check.passed());
        EXPECT_TRUE(check.wholeLaunch);
        // foundCount keeps counting past capacity. In the all-solving launch, found[0] must reach
        // 512 although only 100 entries exist.
        EXPECT_EQ(check.foundCount, check.expected);
        // Only entries that fit can be named right. The all-solving launch gives min(512, 100) =
        // 100, and the launch where none solves gives 0.
        EXPECT_EQ(check.reportedRight, std::min<std::uint64_t>(check.expected, launch.capacity));
        EXPECT_EQ(check.missedCount + check.missedUnnamed + check.falseCount, 0u);
    }
}

TEST(SearchLaunchCheck, NamesTheSolutionsAKernelSkips) {
    // Right about every solution it reports, but skips every 1000th nonce: only
    // a check of completeness sees it.
    const SearchLaunch launch{{5000, 20000}, kSixteenth, 4096};
    // g is the index within the launch, so the skip is tested on the absolute nonce first + g.
    // That makes the skipped set the multiples of 1000 in [5000, 25000).
    const SearchLaunchCheck check = checkWhole(launch, [](const SearchLaunch& l, std::uint64_t g, FoundBuffer& found) {
        if ((l.nonces.first + g) % 1000 != 0) rightKernel(l, g, found);
    });
    const auto skipped = solutionsWhere(launch, [](std::uint64_t n) { return n % 1000 == 0; });
    // Guards against a vacuous pass, and keeps the front() calls below from running on an empty
    // list.
    ASSERT_FALSE(skipped.empty());
    EXPECT_FALSE(check.passed());
    EXPECT_EQ(noncesOf(check.missed), skipped);
    EXPECT_EQ(check.missed.front().hash, hashOf(skipped.front()));
    EXPECT_EQ(check.falseCount, 0u);
    // Capacity 4096 holds every solution here, so found[0] is required to equal expected. A count
    // short by skipped.size() is wrong.
    EXPECT_TRUE(check.countWrong);
    EXPECT_EQ(check.countRequired, check.expected);
    EXPECT_EQ(check.foundCount, check.expected - skipped.size());
}

TEST(SearchLaunchCheck, ATargetComparedWithLessThanMissesTheSolutionAtIt) {
    const std::uint64_t at = 77777;
    // The target is set from nonce 77777 itself, so that nonce's hash sits exactly at the target.
    // A strict comparison then drops that nonce and no other.
    const SearchLaunch launch{{70000, 16384}, mixNonce(at), 16384};
    const SearchLaunchCheck check = checkWhole(launch, [](const SearchLaunch& l, std::uint64_t g, FoundBuffer& found) {
        // Uses < where the right kernel solves with solves(), so only an equal hash is treated
        // differently.
        if (hashTop64(hashOf(l.nonces.first + g)) < l.target) found.report(l.nonces.first + g);
    });
    EXPECT_EQ(noncesOf(check.missed), std::vector<std::uint64_t>{at});
    // Every missed solution lies exactly at the target, which names the comparison as the fault.
    EXPECT_TRUE(check.missedAllAtTarget);
    EXPECT_EQ(check.falseCount, 0u);
}

TEST(SearchLaunchCheck, FaultsOfTheHighWordAreNamedWithTheirShape) {
    struct Case {
        std::string name;
        SearchLaunch launch;
        std::function<std::uint64_t(const SearchLaunch&, std::uint64_t g)> nonceOf;  // the kernel's nonce
        bool missedOnlyPastCrossing;
    };
    const std::vector<Case> cases = {
        {"carry lost", {{0x2FFFFF000ull, 8192}, kSixteenth, 4096},
         [](const SearchLaunch& l, std::uint64_t g) {
             // Keeps the high word of the first nonce and wraps only the low word. Past
             // 0x300000000 the nonce falls back to 0x2_0000_0000 + (first + g - 0x300000000),
             // which is outside the launch.
             return (l.nonces.first & 0xFFFFFFFF00000000ull) | static_cast<std::uint32_t>(l.nonces.first + g);
         },
         true},
        {"kept in 32 bits", {{0x700000000ull + 100, 8192}, kSixteenth, 4096},
         [](const SearchLaunch& l, std::uint64_t g) { return std::uint64_t{static_cast<std::uint32_t>(l.nonces.first + g)}; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchLaunchCheck check = checkWhole(c.launch, [&](const SearchLaunch& l, std::uint64_t g, FoundBuffer& f) {
            const std::uint64_t nonce = c.nonceOf(l, g);
            if (solves(hashOf(nonce), l.target)) f.report(nonce);
        });
        EXPECT_FALSE(check.passed());
        ASSERT_GT(check.falseCount, 0u);
        // Every false solution differs from a launch nonce only in its high word.
        EXPECT_EQ(check.falseHighWordOnly, check.falseCount);
        for (const FalseSolution& wrong : check.falseSolutions) EXPECT_TRUE(wrong.outsideLaunch);
        // The hash given is the host's hash of the nonce actually reported, not of the nonce the
        // thread should have searched.
        EXPECT_EQ(check.falseSolutions.front().hash, hashOf(check.falseSolutions.front().nonce));
        EXPECT_GT(check.missedCount, 0u);
        // True only for the carry fault, where nonces before the crossing are still right.
        EXPECT_EQ(check.missedPastCrossing == check.missedCount, c.missedOnlyPastCrossing);
        EXPECT_EQ(check.launchCrosses, c.missedOnlyPastCrossing);
    }
}

TEST(SearchLaunchCheck, EntryFaultsAreEachCounted) {
    // Finds the smallest nonce from 0 that does not solve at kSixteenth, so the last case can
    // report a known false solution.
    std::uint64_t notASolution = 0;
    while (solves(hashOf(notASolution), kSixteenth)) ++notASolution;
    struct Case {
        std::string name;
        SearchLaunch launch;
        KernelBody body;
        std::function<void(const SearchLaunchCheck&)> expect;
    };
    const std::vector<Case> cases = {
        {"entries stored past capacity", {{0, 256}, ~std::uint64_t{0}, 100},
         [](const SearchLaunch& l, std::uint64_t g, FoundBuffer& f) { f.store(f.words[0]++, l.nonces.first + g); },
         [](const SearchLaunchCheck& c) {
             // Every nonce solves, so found[0] ends at 256 with 100 slots. The writes past
             // capacity land in 16 guard words, and those hold 8 solutions, two words to an entry.
             EXPECT_EQ(c.guardWordsWritten, 16u);
             EXPECT_EQ(c.guardSolutions, 8u);
             // The count itself is right, so the fault shows only as writes past the entries.
             EXPECT_FALSE(c.countWrong);
             EXPECT_EQ(c.missedUnnamed, 0u);
         }},
        {"two solutions given one slot", {{0, 4096}, kSixteenth, 1024},
         [lost = false](const SearchLaunch& l, std::uint64_t g, FoundBuffer& f) mutable {
             // A lost update: the third solution reads the count the second
             // read, and both store at that slot.
             const std::uint64_t nonce = l.nonces.first + g;
             if (!solves(hashOf(nonce), l.target)) return;
             // Runs once, when the second solution is counted. Taking the count back to 1 makes
             // the third solution overwrite the second's slot, so one solution is lost while the
             // others stay in place.
             if (f.words[0] == 2 && !lost) {
                 f.words[0]--;
                 lost = true;
             }
             f.report(nonce);
         },
         [](const SearchLaunchCheck& c) {
             EXPECT_EQ(c.missedCount, 1u);
             EXPECT_TRUE(c.countWrong);
             EXPECT_EQ(c.foundCount + 1, c.expected);
         }},
        {"a solution stored twice", {{0, 4096}, kSixteenth, 1024},
         [](const SearchLaunch& l, std::uint64_t g, FoundBuffer& f) {
             const std::uint64_t nonce = l.nonces.first + g;
             if (!solves(hashOf(nonce), l.target)) return;
             f.report(nonce);
             // After the second solution is counted, it is reported again. One duplicate follows,
             // and found[0] ends one above expected.
             if (f.words[0] == 2) f.report(nonce);
         },
         [](const SearchLaunchCheck& c) {
             EXPECT_EQ(c.duplicates.size(), 1u);
             EXPECT_EQ(c.foundCount, c.expected + 1);
             EXPECT_TRUE(c.countWrong);
             EXPECT_EQ(c.missedCount + c.falseCount, 0u);
         }},
        {"counted, not stored", {{0, 4096}, kSixteenth, 1024},
         [](const SearchLaunch& l, std::uint64_t g, FoundBuffer& f) {
             const std::uint64_t nonce = l.nonces.first + g;
             if (!solves(hashOf(nonce), l.target)) return;
             // The fifth solution bumps the count without storing, so entry 4 stays unwritten.
             // found[0] still ends right.
             if (f.words[0] == 4)
                 f.words[0]++;
             else
                 f.report(nonce);
         },
         [](const SearchLaunchCheck& c) {
             EXPECT_EQ(c.unwrittenEntries, 1u);
             EXPECT_EQ(c.missedCount, 1u);
             EXPECT_FALSE(c.countWrong);
         }},
        {"stored at the count after the addition", {{0, 4096}, kSixteenth, 1024},
         [](const SearchLaunch& l, std::uint64_t g, FoundBuffer& f) {
             const std::uint64_t nonce = l.nonces.first + g;
             // Pre-increment stores solution k at entry k + 1. Entry 0 is never written, and the
             // last solution lands at entry found[0], just past the counted range.
             if (solves(hashOf(nonce), l.target)) f.store(++f.words[0], nonce);
         },
         [](const SearchLaunchCheck& c) {
             EXPECT_EQ(c.unwrittenEntries, 1u);  // entry 0
             EXPECT_EQ(c.strayEntries, 1u);      // entry found[0]
             // The stray entry holds a real solution, yet it still counts as missed, since it lies
             // outside the counted entries.
             EXPECT_EQ(c.strayRight, 1u);
             EXPECT_EQ(c.missedCount, 1u);
         }},
        {"a nonce reported that does not solve", {{0, 4096}, kSixteenth, 1024},
         [&](const SearchLaunch& l, std::uint64_t g, FoundBuffer& f) {
             const std::uint64_t nonce = l.nonces.first + g;
             // Adds exactly one nonce that does not solve, inside the launch, so found[0] ends at
             // expected + 1.
             if (solves(hashOf(nonce), l.target) || nonce == notASolution) f.report(nonce);
         },
         [&](const SearchLaunchCheck& c) {
             ASSERT_EQ(c.falseSolutions.size(), 1u);
             EXPECT_EQ(c.falseSolutions[0].nonce, notASolution);
             EXPECT_EQ(c.falseSolutions[0].hash, hashOf(notASolution));
             EXPECT_FALSE(c.falseSolutions[0].outsideLaunch);
             EXPECT_TRUE(c.countWrong);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchLaunchCheck check = checkWhole(c.launch, c.body);
        EXPECT_FALSE(check.passed());
        c.expect(check);
    }
}

TEST(SearchLaunchCheck, PastCapacityTheCountAloneShowsASolutionLost) {
    // Every nonce solves but only 64 entries exist. Skipping index 300 removes a solution that no
    // entry could hold anyway.
    const SearchLaunch launch{{0, 512}, ~std::uint64_t{0}, 64};
    const SearchLaunchCheck check = checkWhole(launch, [](const SearchLaunch& l, std::uint64_t g, FoundBuffer& f) {
        if (g != 300) rightKernel(l, g, f);
    });
    EXPECT_EQ(check.missedCount, 0u);  // no entry could have held it
    // The loss is known only from found[0] = 511 against 512, so no nonce can be named.
    EXPECT_EQ(check.missedUnnamed, 1u);
    EXPECT_TRUE(check.countWrong);
    EXPECT_FALSE(check.passed());
}

TEST(SearchLaunchCheck, OnWindowsCompletenessHoldsInsideThemAndEveryReportIsVerified) {
    // The launch starts 0x10000 below 2^32 and spans 2^17 nonces, so it crosses 2^32 partway
    // through.
    const SearchLaunch launch{{0xFFFF0000ull, 1u << 17}, kSixteenth, 1u << 14};
    const std::vector<NonceSpan> windows = verifiedWindows(launch.nonces, launch.nonces.count, 4096);
    ASSERT_EQ(windows.size(), 3u);  // the launch's two ends and 2^32
    // The host hashes only the windows, so HostEvidence knows solutions there and nowhere else.
    const HostEvidence host = hostOver(windows, launch.target);
    auto inWindows = [&](std::uint64_t n) {
        return std::any_of(windows.begin(), windows.end(), [&](const NonceSpan& w) { return w.contains(n); });
    };
    // Takes the sixth solution outside and inside the windows; at() throws if there are fewer than
    // six.
    const auto lostOutside = solutionsWhere(launch, [&](std::uint64_t n) { return !inWindows(n); }).at(5);
    const auto lostInside = solutionsWhere(launch, inWindows).at(5);

    struct Case {
        std::string name;
        KernelBody body;
        bool passes;
        std::vector<std::uint64_t> missed;
        std::vector<std::uint64_t> falseOnes;
    };
    const std::vector<Case> cases = {
        {"right", rightKernel, true, {}, {}},
        {"a solution lost outside the windows goes unseen", [&](const SearchLaunch& l, std::uint64_t g, FoundBuffer& f) {
             if (l.nonces.first + g != lostOutside) rightKernel(l, g, f);
         }, true, {}, {}},
        {"a solution lost inside a window", [&](const SearchLaunch& l, std::uint64_t g, FoundBuffer& f) {
             if (l.nonces.first + g != lostInside) rightKernel(l, g, f);
         }, false, {lostInside}, {}},
        {"a false solution outside the windows", [&](const SearchLaunch& l, std::uint64_t g, FoundBuffer& f) {
             rightKernel(l, g, f);
             if (l.nonces.first + g == lostOutside + 1) f.report(lostOutside + 1);
         }, false, {}, {lostOutside + 1}},
    };
    // Makes sure the nonce after lostOutside does not solve, so the last case really reports a
    // false solution.
    ASSERT_FALSE(solves(hashOf(lostOutside + 1), kSixteenth));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchLaunchCheck check = checkSearchLaunch(launch, host, runKernel(launch, c.body), hashOf);
        EXPECT_FALSE(check.wholeLaunch);
        // The three windows hold 16384 nonces in all, so one of them spans twice the 4096 asked
        // for.
        EXPECT_EQ(check.verifiedNonces, 3u * 4096 + 4096);
        // Outside the windows the number of solutions is unknown, so found[0] cannot be required
        // to match exactly.
        EXPECT_FALSE(check.countExact);
        EXPECT_EQ(check.passed(), c.passes);
        EXPECT_EQ(noncesOf(check.missed), c.missed);
        EXPECT_EQ(noncesOf(check.falseSolutions), c.falseOnes);
    }
    // A found[0] below the solutions verified fails even with every entry right.
    FoundReadBack found = runKernel(launch, rightKernel);
    // found[0] cannot be below the solutions the windows alone prove. Setting it to one less must
    // fail even though no entry changes.
    found.words[0] = static_cast<std::uint32_t>(host.solutions.size() - 1);
    const SearchLaunchCheck shortCount = checkSearchLaunch(launch, host, found, hashOf);
    EXPECT_TRUE(shortCount.countWrong);
}

}  // namespace
}  // namespace kernelsweep
