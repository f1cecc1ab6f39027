/*
 * Checks one search launch's read-back of found against what the host knows: word 0 is the
 * kernel's count, then capacity entries of two Words (low, then high Word of a nonce), then guard
 * Words. checkSearchLaunch reads the first min(count, capacity) entries, rehashing each nonce with
 * hasher to sort it into right, duplicate or false. It then counts writes past the count and into
 * the guard, names missed host solutions, and judges the count. How strictly the count is judged
 * depends on whether the host's windows cover the whole launch.
 */
#include "kernelsweep/check/search_check.h"

#include <algorithm>
#include <unordered_set>

namespace kernelsweep {
namespace {

// Example: low 5, high 1 gives 2^32 + 5.
std::uint64_t nonceOf(std::uint32_t low, std::uint32_t high) { return (std::uint64_t{high} << 32) | low; }

std::uint32_t highWord(std::uint64_t nonce) { return static_cast<std::uint32_t>(nonce >> 32); }

// Whether some nonce of the launch has this low Word under another high Word.
bool lowWordInLaunch(const NonceSpan& launch, std::uint64_t nonce) {
    // Only the high Words of the launch's first and last nonce are tried, which covers a launch
    // crossing at most one multiple of 2^32.
    const std::uint64_t low = nonce & 0xFFFFFFFFu;
    for (std::uint64_t high : {std::uint64_t{highWord(launch.first)}, std::uint64_t{highWord(launch.last())}})
        if (launch.contains((high << 32) | low)) return true;
    return false;
}

}  // namespace

std::uint64_t hashTop64(const FinalHash& hash) {
    // The hash's first 8 bytes read big-endian, so byte 0 ends up in the top 8 bits; compared with
    // launch.target to spot missed solutions lying exactly at it.
    std::uint64_t top = 0;
    for (int i = 0; i < 8; ++i) top = (top << 8) | hash[static_cast<std::size_t>(i)];
    return top;
}

bool SearchLaunchCheck::passed() const {
    // The diagnostic counts (strayRight, guardSolutions, falseHighWordOnly, missedPastCrossing) do
    // not affect the verdict.
    return missedCount == 0 && missedUnnamed == 0 && falseCount == 0 && duplicates.empty() &&
           unwrittenEntries == 0 && strayEntries == 0 && guardWordsWritten == 0 && !countWrong;
}

SearchLaunchCheck checkSearchLaunch(const SearchLaunch& launch, const HostEvidence& host,
                                    const FoundReadBack& found, const NonceHasher& hasher) {
    SearchLaunchCheck check;
    check.searched = launch.nonces.count;
    for (const NonceSpan& window : host.windows) check.verifiedNonces += window.count;
    // Only when the host's windows add up to the whole launch is its solution list taken as
    // complete, and the count held to it exactly.
    check.wholeLaunch = check.verifiedNonces >= launch.nonces.count;
    check.expected = host.solutions.size();
    check.launchCrosses = highWord(launch.nonces.first) != highWord(launch.nonces.last());

    const std::vector<std::uint32_t>& words = found.words;
    const std::uint32_t fill = found.fillPattern;
    // Example: capacity 4 gives 9, so the guard starts at word 9.
    const std::uint64_t entryWords = 1 + 2 * std::uint64_t{launch.capacity};
    // Words past the read-back's end read as fill, so a short read-back counts as unwritten rather
    // than out of bounds.
    auto word = [&](std::uint64_t index) { return index < words.size() ? words[index] : fill; };
    auto written = [&](std::uint64_t slot) { return word(1 + 2 * slot) != fill || word(2 + 2 * slot) != fill; };
    auto slotNonce = [&](std::uint64_t slot) { return nonceOf(word(1 + 2 * slot), word(2 + 2 * slot)); };
    auto solvesInLaunch = [&](std::uint64_t nonce) {
        return launch.nonces.contains(nonce) && solves(hasher(nonce), launch.target);
    };

    check.foundCount = words.empty() ? 0 : words[0];
    // Example: count 10 with capacity 4 examines slots 0 to 3 only.
    check.entries = std::min<std::uint64_t>(check.foundCount, launch.capacity);

    std::unordered_set<std::uint64_t> seen;
    std::unordered_set<std::uint64_t> right;
    std::unordered_set<std::uint64_t> duplicated;
    for (std::uint64_t slot = 0; slot < check.entries; ++slot) {
        if (!written(slot)) {
            ++check.unwrittenEntries;
            continue;
        }
        const std::uint64_t nonce = slotNonce(slot);
        // A repeated nonce is listed once in duplicates, however often it recurs, and is not
        // checked again.
        if (!seen.insert(nonce).second) {
            if (duplicated.insert(nonce).second) check.duplicates.push_back(nonce);
            continue;
        }
        const FinalHash hash = hasher(nonce);
        const bool inside = launch.nonces.contains(nonce);
        if (inside && solves(hash, launch.target)) {
            right.insert(nonce);
            continue;
        }
        ++check.falseCount;
        if (!inside && lowWordInLaunch(launch.nonces, nonce)) ++check.falseHighWordOnly;
        check.falseSolutions.push_back(FalseSolution{nonce, hash, !inside});
    }
    check.reportedRight = right.size();
    std::sort(check.duplicates.begin(), check.duplicates.end());
    std::sort(check.falseSolutions.begin(), check.falseSolutions.end(),
              [](const FalseSolution& a, const FalseSolution& b) { return a.nonce < b.nonce; });
    // Sorted before trimming, so the kept ones are the lowest nonces.
    if (check.falseSolutions.size() > kKeptSolutions) check.falseSolutions.resize(kKeptSolutions);

    // Slots the kernel filled beyond its own count: written but never counted.
    for (std::uint64_t slot = check.entries; slot < launch.capacity; ++slot) {
        if (!written(slot)) continue;
        ++check.strayEntries;
        if (solvesInLaunch(slotNonce(slot))) ++check.strayRight;
    }
    for (std::uint64_t index = entryWords; index < words.size(); ++index)
        if (words[index] != fill) ++check.guardWordsWritten;
    // The guard is read in pairs to see whether real solutions were stored past capacity.
    for (std::uint64_t index = entryWords; index + 1 < words.size(); index += 2)
        if ((words[index] != fill || words[index + 1] != fill) && solvesInLaunch(nonceOf(words[index], words[index + 1])))
            ++check.guardSolutions;

    // Solutions can be named as missed only where the kernel's own count says
    // that its entries hold them all.
    std::vector<const NonceHash*> missed;
    // Example: count 12, capacity 8, 15 expected gives 3 missed that cannot be named.
    if (check.foundCount <= launch.capacity) {
        for (const NonceHash& solution : host.solutions)
            if (right.count(solution.nonce) == 0) missed.push_back(&solution);
    } else if (check.expected > check.foundCount) {
        check.missedUnnamed = check.expected - check.foundCount;
    }
    std::sort(missed.begin(), missed.end(), [](const NonceHash* a, const NonceHash* b) { return a->nonce < b->nonce; });
    check.missedCount = missed.size();
    // Starts true only when something was missed; any missed solution whose top 64 bits differ
    // from the target clears it.
    check.missedAllAtTarget = !missed.empty();
    for (const NonceHash* solution : missed) {
        if (hashTop64(solution->hash) != launch.target) check.missedAllAtTarget = false;
        if (highWord(solution->nonce) != highWord(launch.nonces.first)) ++check.missedPastCrossing;
        if (check.missed.size() < kKeptSolutions) check.missed.push_back(*solution);
    }

    if (check.wholeLaunch) {
        check.countExact = true;
        check.countRequired = check.expected;
        check.countWrong = check.foundCount != check.expected;
    } else {
        // With partial coverage the known solutions are the host's plus those the kernel reported
        // right; a count above that cannot be judged.
        std::unordered_set<std::uint64_t> known = right;
        for (const NonceHash& solution : host.solutions) known.insert(solution.nonce);
        check.countRequired = known.size();
        check.countWrong = check.foundCount < check.countRequired;
    }
    return check;
}

}  // namespace kernelsweep
