/*
 * Checks one slice's read-back and adds it to its run's RunRecord: the slice is tallied on its
 * own, then merged into the run's tally, and its times and launch sizes are appended. Only a
 * failing slice goes on to build a ReadBack and search for a misplaced item and hints, with
 * refhash::deriveItem over the Cache doing the derivations.
 */
#include "kernelsweep/check/slice_check.h"

#include <algorithm>

#include "refhash/dataset_item.h"

namespace kernelsweep {
namespace {

// Counts add. The mismatch list keeps the earliest ones up to kListedMismatches, so once earlier
// slices fill it, later slices add none.
void mergeTally(const ItemTally& slice, ItemTally& run) {
    run.checked += slice.checked;
    run.matching += slice.matching;
    run.unwritten += slice.unwritten;
    run.guardItemsWritten += slice.guardItemsWritten;
    for (const Mismatch& m : slice.firstMismatches)
        if (run.firstMismatches.size() < kListedMismatches) run.firstMismatches.push_back(m);
}

}  // namespace

void checkSlice(const SliceRequest& slice, const SliceOutcome& outcome, const std::vector<std::uint32_t>& expected,
                const std::vector<std::uint8_t>& cache, RunRecord& record) {
    // Tallied apart from the run so that passed() below judges this slice alone.
    ItemTally sliceTally;
    tallyItems(expected.data(), outcome.words.data(), slice.start, slice.count, outcome.fillPattern, sliceTally,
               &record.shape);
    tallyGuard(outcome.guard, outcome.fillPattern, sliceTally);
    // This holds one element, slice.count: with no launches recorded, the guard is shaped as if
    // one launch covered the whole slice.
    const std::vector<std::uint32_t> wholeSlice{slice.count};
    shapeGuard(outcome.guard, outcome.guardItems, outcome.launchItems.empty() ? wholeSlice : outcome.launchItems,
               slice.start, outcome.fillPattern, record.shape);
    mergeTally(sliceTally, record.tally);

    record.kernelSeconds += outcome.kernelSeconds();
    record.launchSeconds.insert(record.launchSeconds.end(), outcome.launchSeconds.begin(), outcome.launchSeconds.end());
    record.launchItems.insert(record.launchItems.end(), outcome.launchItems.begin(), outcome.launchItems.end());

    if (sliceTally.passed()) return;
    const std::uint32_t cacheItems = slice.cache.items;
    const std::size_t guardWords = std::size_t{outcome.guardItems} * kItemWords;
    ReadBack readBack;
    readBack.expected = expected.data();
    readBack.got = outcome.words.data();
    readBack.start = slice.start;
    readBack.count = slice.count;
    readBack.localSize = slice.localSize;
    readBack.cacheItems = cacheItems;
    readBack.fillPattern = outcome.fillPattern;
    // The guard items are the last guardWords words of outcome.guard. A buffer shorter than that
    // leaves readBack.guard unset.
    if (guardWords > 0 && outcome.guard.size() >= guardWords) {
        readBack.guard = outcome.guard.data() + outcome.guard.size() - guardWords;
        readBack.guardItems = outcome.guardItems;
    }
    const auto derive = [&](std::uint32_t index, std::uint32_t* out) {
        refhash::deriveItem(cache.data(), cacheItems, index, out);
    };
    // This is set only for a slice split over several launches, and the first launch's size stands
    // for them all.
    if (outcome.launchItems.size() > 1) readBack.itemsPerLaunch = outcome.launchItems.front();
    // The first misplaced item found in any of the run's slices is kept.
    if (!record.misplaced) record.misplaced = findMisplacedItem(readBack, derive);
    for (Hint& hint : findRunHints(readBack, derive)) {
        // One hint per kind: a kind already among the candidates keeps its earlier text.
        const bool known = std::any_of(record.candidateHints.begin(), record.candidateHints.end(),
                                       [&](const Hint& seen) { return seen.kind == hint.kind; });
        if (!known) record.candidateHints.push_back(std::move(hint));
    }
}

}  // namespace kernelsweep
