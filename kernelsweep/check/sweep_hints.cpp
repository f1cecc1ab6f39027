#include "kernelsweep/check/sweep_hints.h"

#include <algorithm>

namespace kernelsweep {
namespace {

bool passed(const RunDigest& run) {
    return !run.failedToRun && run.checked > 0 && run.matching == run.checked;
}

// Every item written and every one wrong: the shape of a fault in how the Cache
// is read, not of an unstable device, which spoils a few items here and there.
bool everyItemWrong(const RunDigest& run) {
    return !run.failedToRun && run.checked > 0 && run.matching == 0 && run.unwritten == 0;
}

}  // namespace

std::vector<std::pair<std::size_t, Hint>> findSweepHints(const std::vector<RunDigest>& runs) {
    std::vector<std::pair<std::size_t, Hint>> hints;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const RunDigest& run = runs[i];
        if (run.hasRunHint || !everyItemWrong(run)) continue;

        // The generated runs of the same kernel on the same device.
        bool anyGenerated = false, allGeneratedPass = true, smallerAllPass = true, anySmaller = false;
        bool anyLarger = false, largerAllPass = true, realAllPass = true;
        std::uint32_t largestPassing = 0, smallestLarger = 0;
        for (const RunDigest& other : runs) {
            if (other.device != run.device || other.kernel != run.kernel) continue;
            if (other.cache.epoch) {
                realAllPass = realAllPass && passed(other);
                continue;
            }
            anyGenerated = true;
            allGeneratedPass = allGeneratedPass && passed(other);
            if (other.cache.items < run.cache.items) {
                anySmaller = true;
                smallerAllPass = smallerAllPass && passed(other);
            }
            if (other.cache.items > run.cache.items) {
                smallestLarger = anyLarger ? std::min(smallestLarger, other.cache.items) : other.cache.items;
                anyLarger = true;
                largerAllPass = largerAllPass && passed(other);
            }
            if (passed(other)) largestPassing = std::max(largestPassing, other.cache.items);
        }

        if (run.cache.epoch && anyGenerated && allGeneratedPass) {
            hints.push_back({i,
                             {HintKind::signExtendedCache,
                              "every generated Cache passes (its 16-bit halves stay below 0x8000) and this real "
                              "Cache's full-range Words fail: 16-bit Cache halves read as signed?"}});
        } else if (!run.cache.epoch && anySmaller && smallerAllPass && largestPassing < run.cache.items) {
            hints.push_back({i,
                             {HintKind::narrowCacheIndex,
                              "Caches of up to " + std::to_string(largestPassing) + " Items pass and this one of " +
                                  std::to_string(run.cache.items) + " fails: Cache Item index kept in too few bits?"}});
        } else if (!run.cache.epoch && anyLarger && largerAllPass && realAllPass) {
            // A shortcut for the modulo (a reciprocal, a subtraction or two)
            // that holds only when the count is large.
            hints.push_back({i,
                             {HintKind::smallCacheModulo,
                              "Caches of " + std::to_string(smallestLarger) + " Items and more pass and this one of " +
                                  std::to_string(run.cache.items) +
                                  " fails: modulo itemCount taken by a shortcut that holds only for larger counts?"}});
        }
    }
    return hints;
}

}  // namespace kernelsweep
