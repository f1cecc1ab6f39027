/*
 * Runs one search scenario against a device side reached only through a launcher function.
 * settleTarget fixes the target first, then runSearchScenario cuts the range into launches and
 * computes the host's solutions over each launch's verified windows. It hands each order to the
 * launcher and folds the checked reply into the record's tally. The first launch error ends the
 * loop, and such a record gets no candidate hints.
 */
#include "kernelsweep/app/search_run.h"

#include <algorithm>

#include "kernelsweep/check/search_hints.h"
#include "kernelsweep/check/verified_windows.h"
#include "refhash/search_hash.h"
#include "refhash/search_solutions.h"

namespace kernelsweep {

std::uint64_t settleTarget(const SearchScenario& s, const refhash::SearchDataset& host) {
    // A targetAtSolution of 0 keeps the scenario's own target.
    if (s.targetAtSolution == 0) return s.target;
    std::vector<refhash::SearchResult> results(static_cast<std::size_t>(s.count));
    refhash::searchNoncesParallel(host, s.header, s.start, s.count, results.data());
    std::vector<std::uint64_t> heads;
    heads.reserve(results.size());
    for (const refhash::SearchResult& r : results) heads.push_back(refhash::hashHead(r.finalHash));
    // The target is the n-th smallest hash head of the range, so about targetAtSolution nonces
    // fall at or below it: with targetAtSolution 3, n is 2 and the third smallest head is chosen.
    // A targetAtSolution above count is clamped, giving the largest head. nth_element only
    // partitions, which is enough to read element n.
    const std::size_t n = std::min<std::size_t>(s.targetAtSolution, heads.size()) - 1;
    std::nth_element(heads.begin(), heads.begin() + static_cast<std::ptrdiff_t>(n), heads.end());
    return heads[n];
}

SearchRunRecord runSearchScenario(const SearchScenario& s, const refhash::SearchDataset& host,
                                  const SearchLauncher& launcher) {
    SearchRunRecord record;
    record.target = settleTarget(s, host);
    const NonceSpan range{s.start, s.count};
    // A launchNonces of 0 makes the whole range one launch.
    const std::uint64_t perLaunch = s.launchNonces > 0 ? s.launchNonces : s.count;
    // With no windowNonces the whole range is one window, so the host searches every nonce.
    const std::vector<NonceSpan> windows =
        s.windowNonces > 0 ? verifiedWindows(range, perLaunch, s.windowNonces) : std::vector<NonceSpan>{range};
    // Recomputes one nonce's final hash on the host, for checking the entries the device reports.
    const NonceHasher hasher = [&](std::uint64_t nonce) { return refhash::searchHash(host, s.header, nonce).finalHash; };

    for (std::uint64_t offset = 0; offset < s.count; offset += perLaunch) {
        SearchLaunchOrder order;
        // The last launch takes only what is left: a count of 10 with perLaunch 4 gives launches
        // of 4, 4 and 2.
        order.launch = {{s.start + offset, std::min(perLaunch, s.count - offset)}, record.target, s.capacity};
        order.localSize = s.localSize;
        order.header = s.header;
        HostEvidence evidence;
        // The host's solutions cover only the windows inside this launch, and they are collected
        // before the device is asked.
        evidence.windows = windowsWithin(windows, order.launch.nonces);
        for (const NonceSpan& window : evidence.windows)
            for (const refhash::Solution& solution :
                 refhash::findSolutions(host, s.header, window.first, window.count, record.target))
                evidence.solutions.push_back({solution.nonce, solution.finalHash});

        SearchLaunchReply reply = launcher(order);
        if (!reply.error.empty()) {
            record.error = reply.error;
            break;
        }
        record.launchSeconds.push_back(reply.seconds);
        const SearchLaunchCheck check =
            checkSearchLaunch(order.launch, evidence, {std::move(reply.found), reply.fillPattern}, hasher);
        record.tally.add(check, order.launch, evidence.windows);
    }
    // Candidate hints are looked for only when every launch ran.
    if (record.error.empty()) record.candidateHints = findSearchHints(record.tally);
    return record;
}

}  // namespace kernelsweep
