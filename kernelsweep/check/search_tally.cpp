/*
 * Folds each launch's check into a run's tally. Counters are summed, the named missed, false and
 * duplicate solutions are kept up to a limit, and the verified windows are merged where they
 * touch. passed() then needs at least one launch and every fault counter at zero.
 */
#include "kernelsweep/check/search_tally.h"

#include <algorithm>

namespace kernelsweep {
namespace {

// Copies from the front of from until into holds limit values, so the entries of the earliest
// launches are the ones kept.
template <typename T>
void keep(std::vector<T>& into, const std::vector<T>& from, std::size_t limit) {
    for (const T& value : from) {
        if (into.size() >= limit) return;
        into.push_back(value);
    }
}

}  // namespace

void SearchTally::add(const SearchLaunchCheck& check, const SearchLaunch& launch,
                      const std::vector<NonceSpan>& launchWindows) {
    ++launches;
    searched += check.searched;
    verifiedNonces += check.verifiedNonces;
    // Once any launch is hashed only in windows, this stays false for the rest of the run.
    everyNonceVerified = everyNonceVerified && check.wholeLaunch;
    expected += check.expected;
    foundCount += check.foundCount;
    reported += check.entries;
    reportedRight += check.reportedRight;
    missedCount += check.missedCount;
    missedUnnamed += check.missedUnnamed;
    falseCount += check.falseCount;
    duplicateCount += check.duplicates.size();
    unwrittenEntries += check.unwrittenEntries;
    strayEntries += check.strayEntries;
    strayRight += check.strayRight;
    guardWordsWritten += check.guardWordsWritten;
    guardSolutions += check.guardSolutions;
    // Compared with found[0] rather than entries, because entries never exceeds capacity.
    if (check.foundCount > launch.capacity) ++launchesPastCapacity;
    if (check.countWrong) {
        ++countFaultCount;
        if (countFaults.size() < kKeptCountFaults)
            countFaults.push_back({launch.nonces.first, check.foundCount, check.countRequired, check.countExact});
    }
    keep(missed, check.missed, kKeptSolutions);
    keep(falseSolutions, check.falseSolutions, kKeptSolutions);
    keep(duplicates, check.duplicates, kKeptSolutions);
    // A window that starts just after the last kept one is joined to it: a last of 99 and a first
    // of 100 merge. window.first != 0 stops a join after a window ending at 2^64 - 1, whose last()
    // + 1 wraps to 0. Joins go on even once kKeptWindows windows are held; only new separate
    // windows are dropped.
    for (const NonceSpan& window : launchWindows) {
        if (!windows.empty() && windows.back().last() + 1 == window.first && window.first != 0)
            windows.back().count += window.count;
        else if (windows.size() < kKeptWindows)
            windows.push_back(window);
    }
    if (check.missedCount > 0) ++launchesWithMissed;
    if (check.missedAllAtTarget) ++launchesMissedAtTarget;
    missedPastCrossing += check.missedPastCrossing;
    if (check.launchCrosses) ++crossingLaunches;
    falseHighWordOnly += check.falseHighWordOnly;
}

// launches > 0 makes an empty tally fail. everyNonceVerified is not tested, so a run verified only
// in windows can pass.
bool SearchTally::passed() const {
    return launches > 0 && missedCount == 0 && missedUnnamed == 0 && falseCount == 0 && duplicateCount == 0 &&
           unwrittenEntries == 0 && strayEntries == 0 && guardWordsWritten == 0 && countFaultCount == 0;
}

}  // namespace kernelsweep
