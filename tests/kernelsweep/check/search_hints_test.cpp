// Hints for search runs: the shape of one run's solutions (simulated kernels
// with one mistake each) and what several runs of a kernel show together.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernelsweep/check/search_hints.h"
#include "kernelsweep/check/verified_windows.h"
#include "simulated_search.h"

namespace kernelsweep {
namespace {

using namespace simsearch;

// Builds SearchTally values from simulated kernel bodies through checkWhole, and asserts which
// HintKind values findSearchHints derives from the shape of one run's failures. It then feeds
// hand-made SearchRunDigest lists to findSearchSweepHints, to check the hints that come only from
// comparing runs of one kernel. A last test adds two adjacent launches checked on verified
// windows, and checks how the tally sums their counts and joins their windows. kindsOf reduces
// hints to their kinds so that whole lists compare with ==.
std::vector<HintKind> kindsOf(const std::vector<Hint>& hints) {
    std::vector<HintKind> kinds;
    for (const Hint& hint : hints) kinds.push_back(hint.kind);
    return kinds;
}

SearchTally tallyOf(const std::vector<SearchLaunch>& launches, const KernelBody& body) {
    SearchTally tally;
    // Gives each launch its whole span as the only window, so every nonce counts as verified.
    for (const SearchLaunch& launch : launches) tally.add(checkWhole(launch, body), launch, {launch.nonces});
    return tally;
}

void reportIfSolves(std::uint64_t nonce, const SearchLaunch& l, FoundBuffer& f) {
    if (solves(hashOf(nonce), l.target)) f.report(nonce);
}

TEST(SearchHints, OfOneRunsShape) {
    const SearchLaunch plain{{0, 8192}, kSixteenth, 4096};
    // Starts 0x1000 below 2^32, so the 8192 nonces cross into the next high word.
    const SearchLaunch crossing{{0xFFFFF000ull, 8192}, kSixteenth, 4096};
    const SearchLaunch highWord{{0x500000000ull, 8192}, kSixteenth, 4096};
    const SearchLaunch everySolves{{0, 1024}, ~std::uint64_t{0}, 256};
    // Nonce 4000's hash sits exactly at the target, so only an exclusive comparison loses it.
    const SearchLaunch atSolution{{0, 8192}, mixNonce(4000), 8192};
    struct Case {
        std::string name;
        std::vector<SearchLaunch> launches;
        KernelBody body;
        std::vector<HintKind> expected;
    };
    const std::vector<Case> cases = {
        {"right", {plain, crossing, highWord, everySolves, atSolution}, rightKernel, {}},
        {"carry lost", {plain, crossing},
         [](const SearchLaunch& l, std::uint64_t g, FoundBuffer& f) {
             reportIfSolves((l.nonces.first & ~0xFFFFFFFFull) | static_cast<std::uint32_t>(l.nonces.first + g), l, f);
         },
         {HintKind::nonceHighWord}},
        {"nonce kept in 32 bits, its hash right, its high Word stored as 0", {highWord},
         [](const SearchLaunch& l, std::uint64_t g, FoundBuffer& f) {
             const std::uint64_t nonce = l.nonces.first + g;
             // The solution test uses the full nonce, but only its low 32 bits are reported, so
             // its high word is stored as 0.
             if (solves(hashOf(nonce), l.target)) f.report(static_cast<std::uint32_t>(nonce));
         },
         {HintKind::nonceHighWord}},
        {"target compared with <", {atSolution},
         [](const SearchLaunch& l, std::uint64_t g, FoundBuffer& f) {
             if (hashTop64(hashOf(l.nonces.first + g)) < l.target) f.report(l.nonces.first + g);
         },
         {HintKind::targetExclusive}},
        {"entries stored past capacity", {everySolves},
         [](const SearchLaunch& l, std::uint64_t g, FoundBuffer& f) { f.store(f.words[0]++, l.nonces.first + g); },
         {HintKind::pastCapacity}},
        {"every 1000th nonce skipped", {plain},
         [](const SearchLaunch& l, std::uint64_t g, FoundBuffer& f) {
             if ((l.nonces.first + g) % 1000 != 0) rightKernel(l, g, f);
         },
         {HintKind::countShort}},
        {"a lost update of the count", {plain},
         [lost = false](const SearchLaunch& l, std::uint64_t g, FoundBuffer& f) mutable {
             const std::uint64_t nonce = l.nonces.first + g;
             if (!solves(hashOf(nonce), l.target)) return;
             if (f.words[0] == 7 && !lost) {
                 f.words[0]--;
                 lost = true;
             }
             f.report(nonce);
         },
         {HintKind::countShort}},
        {"non-solutions reported: no shape", {plain},
         [](const SearchLaunch& l, std::uint64_t g, FoundBuffer& f) {
             // Reports every third nonce whether it solves or not. The run fails, yet no hint kind
             // matches the failure.
             if (g % 3 == 0) f.report(l.nonces.first + g);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchTally tally = tallyOf(c.launches, c.body);
        // Only the right kernel's tally may pass.
        EXPECT_EQ(tally.passed(), c.name == "right");
        EXPECT_EQ(kindsOf(findSearchHints(tally)), c.expected);
    }
}

TEST(SearchHints, AcrossRuns) {
    // Runs of one kernel on one device: (pages, header bytes differ, target selects, passed).
    struct Run {
        std::uint64_t pages;
        bool headerDiffers;
        bool targetSelects;
        bool passed;
    };
    struct Case {
        std::string name;
        std::vector<Run> runs;
        std::vector<std::pair<std::size_t, HintKind>> expected;
    };
    // pow2 is a power of two, prime is not, and huge is 2^25 + 1 pages, large enough to exercise
    // the page-offset fault.
    const std::uint64_t pow2 = 4096, prime = 4093, huge = (std::uint64_t{1} << 25) + 1;
    const std::vector<Case> cases = {
        {"page index masked", {{pow2, false, true, true}, {pow2, true, true, true}, {prime, true, true, false}},
         {{2, HintKind::pageMask}}},
        {"page offset in 32 bits",
         {{pow2, false, true, true}, {prime, true, true, true}, {huge, true, true, false}},
         {{2, HintKind::pageOffset32}}},
        {"header order",
         {{pow2, false, true, true}, {pow2, true, true, false}, {prime, true, true, false}, {pow2, true, false, true}},
         {{1, HintKind::headerOrder}, {2, HintKind::headerOrder}}},
        {"a fault that also fails without the feature gets no hint",
         {{pow2, false, true, false}, {prime, true, true, false}, {pow2, true, true, true}},
         {}},
        {"nothing passed to compare with", {{prime, true, true, false}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SearchRunDigest> digests;
        for (const Run& run : c.runs) {
            SearchRunDigest d;
            d.kernel = "Search";
            d.pages = run.pages;
            d.headerBytesDiffer = run.headerDiffers;
            d.targetSelects = run.targetSelects;
            d.passed = run.passed;
            digests.push_back(d);
        }
        // Another kernel's runs on the same device never count.
        SearchRunDigest other = digests.front();
        other.kernel = "Other";
        other.passed = !other.passed;
        digests.push_back(other);
        std::vector<std::pair<std::size_t, HintKind>> found;
        for (const auto& [index, hint] : findSearchSweepHints(digests))
            if (index + 1 < digests.size()) found.push_back({index, hint.kind});
        EXPECT_EQ(found, c.expected);
    }
}

TEST(SearchTally, AddsLaunchesAndJoinsTheirWindows) {
    const std::vector<SearchLaunch> launches = {{{0, 4096}, kSixteenth, 1024}, {{4096, 4096}, kSixteenth, 1024}};
    SearchTally tally;
    for (const SearchLaunch& launch : launches) {
        // Each 4096-nonce launch gets two 256-nonce windows, one at each end.
        const auto windows = verifiedWindows(launch.nonces, launch.nonces.count, 256);
        tally.add(checkSearchLaunch(launch, hostOver(windows, launch.target), runKernel(launch, rightKernel), hashOf),
                  launch, windows);
    }
    EXPECT_TRUE(tally.passed());
    EXPECT_FALSE(tally.everyNonceVerified);
    EXPECT_EQ(tally.searched, 8192u);
    EXPECT_EQ(tally.verifiedNonces, 1024u);
    // The first launch's end window {3840, 256} and the second's start window {4096, 256} touch,
    // so they join into {3840, 512}. Four windows of 256 give the 1024 verified nonces.
    EXPECT_EQ(tally.windows, (std::vector<NonceSpan>{{0, 256}, {3840, 512}, {7936, 256}}));
    EXPECT_EQ(tally.reported, tally.reportedRight);
    // expected counts only the windows' solutions, while the right kernel reports every solution
    // in both launches, and each report is checked on its own.
    EXPECT_GT(tally.reported, tally.expected);  // solutions outside the windows, verified one by one
}

}  // namespace
}  // namespace kernelsweep
