/*
 * Turns a failed search run's tally into hints about the shape of its faults, and compares the
 * runs of one kernel on one device to find a feature that every failure of that kernel shares.
 * findSearchHints reads only SearchTally figures. findSearchSweepHints tests each Feature
 * predicate over the digests, and skips runs that errored, passed or already carry a hint of their
 * own.
 */
#include "kernelsweep/check/search_hints.h"

#include <functional>

namespace kernelsweep {
namespace {

constexpr std::uint64_t kPageBytes = 128;
constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;

// True when every false solution is wrong only in its high Word, or when some launch crossed 2^32,
// every missed solution lies past a crossing and every false one, if any, is high-Word-only.
// Example: falseCount 3 and falseHighWordOnly 3 give true through the first test.
bool onlyHighWordWrong(const SearchTally& t) {
    const bool falseOnes = t.falseCount > 0 && t.falseHighWordOnly == t.falseCount;
    const bool missedPast = t.crossingLaunches > 0 && t.missedCount > 0 && t.missedPastCrossing == t.missedCount &&
                            t.falseCount == t.falseHighWordOnly;
    return falseOnes || missedPast;
}

// A feature of a run that a fault needs to show: the hint stands when every
// failed run of the kernel on the device has it, every run with it that could
// show the fault failed, and a run without it passed.
struct Feature {
    std::function<bool(const SearchRunDigest&)> has;
    HintKind kind;
    std::string text;
};

}  // namespace

std::vector<Hint> findSearchHints(const SearchTally& t) {
    std::vector<Hint> hints;
    // A passing tally gets no hints. The tests below run in order, so countShort, which needs
    // hints still empty, is given only when none of the earlier shapes matched.
    if (t.passed()) return hints;
    if (onlyHighWordWrong(t))
        hints.push_back({HintKind::nonceHighWord,
                         "solutions missed only past a crossing of 2^32, or reported with a wrong high Word: the nonce "
                         "kept in 32 bits, or the carry into its high Word lost?"});
    // Every launch with missed solutions must have all of them exactly at the target, and the run
    // must have no false ones.
    if (t.launchesWithMissed > 0 && t.launchesMissedAtTarget == t.launchesWithMissed && t.falseCount == 0)
        hints.push_back({HintKind::targetExclusive,
                         "every missed solution's hash equals the target in its top 64 bits: compared with < where a "
                         "hash equal to the target solves?"});
    // Both figures are summed over the run, so the guard write and the launch past capacity need
    // not be the same launch.
    if (t.guardWordsWritten > 0 && t.launchesPastCapacity > 0)
        hints.push_back({HintKind::pastCapacity,
                         "the guard after found[2 * capacity] was written where the count passed capacity: entries "
                         "stored without comparing the count with capacity?"});
    if (t.countFaultCount > 0 && t.falseCount == 0 && t.duplicateCount == 0 && t.unwrittenEntries == 0 &&
        (t.strayRight > 0 || t.missedCount > 0 || t.missedUnnamed > 0) && hints.empty())
        hints.push_back({HintKind::countShort,
                         "found[0] is below the solutions and every entry is right: solutions lost by a count that is "
                         "not increased atomically, or nonces skipped?"});
    return hints;
}

std::vector<std::pair<std::size_t, Hint>> findSearchSweepHints(const std::vector<SearchRunDigest>& runs) {
    // Each predicate marks the runs that could show one fault. pages & (pages - 1) is nonzero
    // unless pages is a power of two or 0: for example, 6 & 5 = 4, while 8 & 7 = 0.
    const std::vector<Feature> features = {
        {[](const SearchRunDigest& r) { return (r.pages & (r.pages - 1)) != 0; }, HintKind::pageMask,
         "fails only where the page count is not a power of two: page index masked with pages - 1 instead of taken "
         "modulo pages?"},
        {[](const SearchRunDigest& r) { return r.pages * kPageBytes > kFourGiB; }, HintKind::pageOffset32,
         "fails only over a dataset past 4 GiB: a page's byte offset computed in 32 bits?"},
        {[](const SearchRunDigest& r) { return r.headerBytesDiffer; }, HintKind::headerOrder,
         "fails only on headers whose bytes differ, and passes where they are all the same: the header's Word order "
         "or byte order?"},
    };
    std::vector<std::pair<std::size_t, Hint>> hints;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const SearchRunDigest& run = runs[i];
        if (run.failedToRun || run.passed || run.hasRunHint) continue;
        for (const Feature& feature : features) {
            if (!feature.has(run)) continue;
            bool holds = true, passWithout = false;
            // Among the same device's runs of this kernel that ran, the feature holds when no run
            // with it passed at a selecting target and every run without it passed. At least one
            // run without it must also have passed at a selecting target.
            for (const SearchRunDigest& other : runs) {
                if (other.device != run.device || other.kernel != run.kernel || other.failedToRun) continue;
                if (feature.has(other)) {
                    if (other.passed && other.targetSelects) holds = false;
                } else if (other.passed) {
                    passWithout = passWithout || other.targetSelects;
                } else {
                    holds = false;
                }
            }
            // One run can get a hint for each feature that holds.
            if (holds && passWithout) hints.push_back({i, {feature.kind, feature.text}});
        }
    }
    return hints;
}

}  // namespace kernelsweep
