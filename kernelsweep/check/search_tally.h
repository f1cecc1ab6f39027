#pragma once
// The solutions of a search run, built up launch by launch from the launch
// checks: what was searched and verified, and every fault, with the missed
// and false solutions named (the first kKeptSolutions of each) and the figures
// that the hints read.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernelsweep/check/search_check.h"

namespace kernelsweep {

constexpr std::size_t kKeptWindows = 1024;   // verified windows kept per run, for the reports
constexpr std::size_t kKeptCountFaults = 8;  // launches with a wrong found[0] kept per run

// A launch whose found[0] broke the count rule.
struct CountFault {
    std::uint64_t startNonce = 0;
    std::uint32_t found = 0;     // found[0]
    std::uint64_t required = 0;  // the host's count (exact) or the solutions known (at least)
    bool exact = false;
};

struct SearchTally {
    std::uint64_t launches = 0;
    std::uint64_t searched = 0;        // nonces searched
    std::uint64_t verifiedNonces = 0;  // nonces whose completeness was checked
    bool everyNonceVerified = true;    // every launch was hashed in full
    std::uint64_t expected = 0;        // the host's solutions in the verified nonces
    std::uint64_t foundCount = 0;      // found[0] summed over the launches
    std::uint64_t reported = 0;        // entries read (each launch's found[0], at most its capacity)
    std::uint64_t reportedRight = 0;   // of them, distinct solutions of their launch
    std::uint64_t missedCount = 0;
    std::uint64_t missedUnnamed = 0;
    std::uint64_t falseCount = 0;
    std::uint64_t duplicateCount = 0;
    std::uint64_t unwrittenEntries = 0;
    std::uint64_t strayEntries = 0;
    std::uint64_t strayRight = 0;
    std::uint64_t guardWordsWritten = 0;
    std::uint64_t guardSolutions = 0;
    std::uint64_t countFaultCount = 0;  // launches whose found[0] broke the count rule
    std::uint64_t launchesPastCapacity = 0;  // launches whose found[0] passed capacity

    std::vector<NonceHash> missed;              // by launch, then nonce; the first kKeptSolutions
    std::vector<FalseSolution> falseSolutions;  // likewise
    std::vector<std::uint64_t> duplicates;      // the first kKeptSolutions
    std::vector<CountFault> countFaults;        // the first kKeptCountFaults
    std::vector<NonceSpan> windows;             // the verified nonces, the first kKeptWindows windows

    // Over every launch with such faults: see SearchLaunchCheck.
    std::uint64_t launchesWithMissed = 0;
    std::uint64_t launchesMissedAtTarget = 0;
    std::uint64_t missedPastCrossing = 0;
    std::uint64_t crossingLaunches = 0;
    std::uint64_t falseHighWordOnly = 0;

    void add(const SearchLaunchCheck& check, const SearchLaunch& launch, const std::vector<NonceSpan>& windows);
    bool passed() const;
};

}  // namespace kernelsweep
