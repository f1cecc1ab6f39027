/*
 * Turns scenarios and kernels into a SweepPlan. planSweep groups scenarios that share a Cache,
 * range and slice size, lists each group's runs, then walks the range once, adding one host range
 * per piece and one slice per run that is not refused. localSizeFor picks a run's work-group size;
 * appendPlan puts a second plan after the first with its indices shifted; countSlices predicts the
 * slice total without building anything.
 */
#include "kernelsweep/plan/run_plan.h"

#include <algorithm>
#include <tuple>

namespace kernelsweep {
namespace {

// Rounds sliceItems down to whole work-groups, never below one: 2^20 at local 100 gives 10485 *
// 100 = 1048500, and 50 at local 64 gives 64. A local size of 0 is taken as 1, so nothing divides
// by zero.
std::uint32_t sliceSizeOf(const Scenario& scenario, std::uint32_t sliceItems) {
    const std::uint32_t local = std::max<std::uint32_t>(scenario.localSize, 1);
    return std::max(sliceItems / local, std::uint32_t{1}) * local;
}

// Scenarios cut into the same slices over the same Cache share host ranges.
using RangeKey = std::tuple<std::optional<std::uint32_t>, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>;

// Only identical keys share host ranges; across-cache-end and non-uniform-launch, with the same
// Cache, start, count and local size, form one group.
RangeKey rangeKey(const Scenario& scenario, std::uint32_t sliceItems) {
    return {scenario.cache.epoch, scenario.cache.items, scenario.start, scenario.count,
            sliceSizeOf(scenario, sliceItems)};
}

}  // namespace

RunLocalSize localSizeFor(const Scenario& scenario, std::uint64_t declaredSize, std::uint64_t limit) {
    // An exact scenario never adopts a declared size: it keeps its own and records a refusal
    // instead, so a declaration of 128 against a scenario of 64 leaves that run without slices.
    if (scenario.shape == ShapePolicy::exact) {
        if (declaredSize == 0 || declaredSize == scenario.localSize) return {scenario.localSize, false, ""};
        return {scenario.localSize, false,
                "declares reqd_work_group_size(" + std::to_string(declaredSize) + "): kernelcheck's launch of " +
                    std::to_string(scenario.localSize) + " is refused"};
    }
    if (declaredSize > 0) return {static_cast<std::uint32_t>(declaredSize), true};
    // A ceiling applies only to undeclared kernels: 256 on a limit of 128 runs at 128, while limit
    // 0 keeps 256.
    if (scenario.localUpToLimit && limit > 0 && limit < scenario.localSize)
        return {static_cast<std::uint32_t>(limit), false};
    return {scenario.localSize, false};
}

SweepPlan planSweep(std::vector<Scenario> scenarios, const std::vector<std::string>& kernels, unsigned repeat,
                    std::uint32_t sliceItems, const LocalSizeRule& localSize) {
    SweepPlan plan;
    plan.scenarios = std::move(scenarios);
    const std::vector<Scenario>& all = plan.scenarios;
    // Marks scenarios already placed in an earlier group, so each is planned once and groups
    // follow the order of their first member.
    std::vector<bool> planned(all.size(), false);
    for (std::size_t first = 0; first < all.size(); ++first) {
        if (planned[first]) continue;
        // This scenario and the later ones over the same range: their slices interleave.
        std::vector<std::size_t> group;
        for (std::size_t s = first; s < all.size(); ++s) {
            if (!planned[s] && rangeKey(all[s], sliceItems) == rangeKey(all[first], sliceItems)) {
                group.push_back(s);
                planned[s] = true;
            }
        }
        // The group's first scenario fixes the pieces; every member has the same key, so the same
        // start, count and slice size.
        const Scenario& shape = all[first];
        const std::uint32_t sliceSize = sliceSizeOf(shape, sliceItems);
        // Runs are added by scenario, then pass, then kernel; firstRun lets the piece loop below
        // touch only this group's runs.
        const std::size_t firstRun = plan.runs.size();
        for (std::size_t s : group)
            for (unsigned pass = 0; pass < repeat; ++pass)
                for (std::size_t k = 0; k < kernels.size(); ++k)
                    plan.runs.push_back(
                        PlannedRun{kernels[k], k, s, pass, 0,
                                   localSize ? localSize(all[s], k) : RunLocalSize{all[s].localSize, false, ""}});

        bool firstSlice = true;
        // done counts in 64 bits, so up-to-2^32, whose range ends at 2^32, still stops; start +
        // done stays below 2^32 and fits the cast.
        for (std::uint64_t done = 0; done < shape.count;) {
            const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(sliceSize, shape.count - done));
            const auto start = static_cast<std::uint32_t>(shape.start + done);
            // Pushed before this piece's slices, so hostRanges.size() - 1 below is this piece's
            // index.
            plan.hostRanges.push_back(HostRange{shape.cache, start, count});
            for (std::size_t run = firstRun; run < plan.runs.size(); ++run) {
                PlannedRun& runOfGroup = plan.runs[run];
                if (!runOfGroup.local.refusal.empty()) continue;
                const Scenario& scenario = all[runOfGroup.scenario];
                SliceRequest slice;
                slice.kernel = runOfGroup.kernel;
                slice.cache = scenario.cache;
                slice.start = start;
                slice.count = count;
                slice.localSize = runOfGroup.local.size;
                // Warm-up only on the group's first piece, in pass 0, and only when there are two
                // or more passes.
                slice.warmUp = firstSlice && repeat >= 2 && runOfGroup.pass == 0;
                slice.exactGlobalSize = scenario.nonUniform;
                plan.slices.push_back(slice);
                plan.runOfSlice.push_back(run);
                plan.hostRangeOfSlice.push_back(plan.hostRanges.size() - 1);
                ++runOfGroup.sliceCount;
            }
            firstSlice = false;
            done += count;
        }
    }
    return plan;
}

void appendPlan(SweepPlan& plan, const SweepPlan& more) {
    // more's indices point into its own vectors, so each is offset by plan's sizes: with 10 runs
    // in plan, more's run 2 becomes run 12.
    const std::size_t runs = plan.runs.size(), ranges = plan.hostRanges.size();
    plan.runs.insert(plan.runs.end(), more.runs.begin(), more.runs.end());
    plan.slices.insert(plan.slices.end(), more.slices.begin(), more.slices.end());
    for (const std::size_t run : more.runOfSlice)
        plan.runOfSlice.push_back(runs + run);
    plan.hostRanges.insert(plan.hostRanges.end(), more.hostRanges.begin(), more.hostRanges.end());
    for (const std::size_t range : more.hostRangeOfSlice)
        plan.hostRangeOfSlice.push_back(ranges + range);
}

std::uint64_t countSlices(const std::vector<Scenario>& scenarios, std::size_t kernels, unsigned repeat,
                          std::uint32_t sliceItems) {
    std::uint64_t perPass = 0;
    for (const Scenario& scenario : scenarios) {
        const std::uint64_t slice = sliceSizeOf(scenario, sliceItems);
        perPass += (std::uint64_t{scenario.count} + slice - 1) / slice;
    }
    return perPass * kernels * repeat;
}

std::uint64_t plannedItems(const SweepPlan& plan) {
    // Sums the slices' counts, so refused runs add nothing and every pass counts its items again.
    std::uint64_t items = 0;
    for (const SliceRequest& slice : plan.slices)
        items += slice.count;
    return items;
}

}  // namespace kernelsweep
