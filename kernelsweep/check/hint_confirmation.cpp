/*
 * Decides which hints each finished run keeps by checking its candidates against a repeat of the
 * run made alone. A first pass keeps the candidate shapes that reappear in the repeat, or gives
 * only the state-between-launches hint when the repeat passes, and records which runs' repeats
 * failed. A second pass turns an unwrittenPastStart candidate into a cause by borrowing
 * offsetByStart or endOfRange from another run of the same kernel and device. A last pass adds
 * sweep-wide hints from findSweepHints, whose digests are marked by whether a run already has a
 * hint.
 */
#include "kernelsweep/check/hint_confirmation.h"

#include <algorithm>

namespace kernelsweep {
namespace {

bool hasKind(const std::vector<HintKind>& kinds, HintKind kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

bool hasKind(const std::vector<Hint>& hints, HintKind kind) {
    return std::any_of(hints.begin(), hints.end(), [&](const Hint& hint) { return hint.kind == kind; });
}

bool everyItemWrong(const RunDigest& run) {
    // Every checked item was written, yet none matches. A run that did not run, or that checked
    // nothing, never counts.
    return !run.failedToRun && run.checked > 0 && run.matching == 0 && run.unwritten == 0;
}

bool sameKernelAndDevice(const RunDigest& a, const RunDigest& b) {
    return a.device == b.device && a.kernel == b.kernel;
}

}  // namespace

bool worthRepeating(const RunEvidence& run) {
    const RunDigest& d = run.digest;
    // Candidates count as a failure even when every checked item matched.
    const bool failed = !d.failedToRun && (d.matching < d.checked || !run.candidates.empty());
    return failed && (!run.candidates.empty() || everyItemWrong(d));
}

std::vector<std::vector<Hint>> confirmHints(const std::vector<RunEvidence>& runs) {
    std::vector<std::vector<Hint>> hints(runs.size());
    std::vector<bool> repeatFailed(runs.size(), false);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const RunEvidence& run = runs[i];
        if (!run.repeat) continue;
        if (!run.repeat->produced) {
            // A repeat with no items confirms nothing, but a crash still counts as a failed repeat
            // for the second pass.
            repeatFailed[i] = run.repeat->crashed;
            continue;
        }
        if (run.repeat->passed) {
            hints[i].push_back({HintKind::stateBetweenLaunches,
                                "run alone in a fresh program and context, this run passes: do the kernel's results "
                                "depend on earlier launches (state kept between them, such as program-scope "
                                "variables)?"});
            continue;
        }
        repeatFailed[i] = true;
        // unwrittenPastStart is left to the second pass, which needs other runs' hints.
        for (const Hint& hint : run.candidates)
            if (hint.kind != HintKind::unwrittenPastStart && hasKind(run.repeat->shapes, hint.kind))
                hints[i].push_back(hint);
    }

    // A range left unwritten at startIndex > 0 says nothing by itself; another
    // run of the kernel that shows why, confirmed, names the cause. A repeat
    // that crashed its worker wrote outside its buffers: items stored past the
    // range do that, a kernel that stops early does not.
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (!repeatFailed[i] || !hasKind(runs[i].candidates, HintKind::unwrittenPastStart)) continue;
        const bool crashed = runs[i].repeat->crashed;
        // Without a crash, the repeat must show the unwritten shape itself.
        if (!crashed && !hasKind(runs[i].repeat->shapes, HintKind::unwrittenPastStart)) continue;
        for (std::size_t j = 0; j < runs.size(); ++j) {
            if (j == i || !sameKernelAndDevice(runs[i].digest, runs[j].digest)) continue;
            // hints[j] holds the first-pass hints plus any this loop already gave run j. The first
            // matching run in index order decides, and a run holding both hints yields
            // offsetByStart, since it is tested first.
            if (hasKind(hints[j], HintKind::offsetByStart)) {
                hints[i].push_back({HintKind::offsetByStart,
                                    "no item of the range was written, and where startIndex is small the items "
                                    "land shifted by it: items stored at result[startIndex + i], past the range?"});
                break;
            }
            if (!crashed && hasKind(hints[j], HintKind::endOfRange)) {
                hints[i].push_back({HintKind::endOfRange,
                                    "no item of the range was written, and where startIndex is small only the last "
                                    "startIndex items are missing: itemsToDerive read as the end of the range, here "
                                    "below startIndex?"});
                break;
            }
        }
    }

    std::vector<RunDigest> digests;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        digests.push_back(runs[i].digest);
        // Marks the runs that already hold a hint, for findSweepHints to read.
        digests.back().hasRunHint = !hints[i].empty();
    }
    for (const auto& [index, hint] : findSweepHints(digests))
        if (repeatFailed[index] && runs[index].repeat->produced && runs[index].repeat->everyItemWrong)
            hints[index].push_back(hint);
    return hints;
}

}  // namespace kernelsweep
