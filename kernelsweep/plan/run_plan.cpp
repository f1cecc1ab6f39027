#include "kernelsweep/plan/run_plan.h"

#include <algorithm>

namespace kernelsweep {

SweepPlan planSweep(std::vector<Scenario> scenarios, const std::vector<std::string>& kernels, unsigned repeat,
                    std::uint32_t sliceItems) {
    SweepPlan plan;
    plan.scenarios = std::move(scenarios);
    for (unsigned pass = 0; pass < repeat; ++pass) {
        for (std::size_t s = 0; s < plan.scenarios.size(); ++s) {
            for (const std::string& kernel : kernels) {
                const Scenario& scenario = plan.scenarios[s];
                const std::uint32_t local = std::max<std::uint32_t>(scenario.localSize, 1);
                const std::uint32_t sliceSize = std::max(sliceItems / local, std::uint32_t{1}) * local;
                PlannedRun run{kernel, s, pass, plan.slices.size(), 0};
                std::uint64_t done = 0;
                while (done < scenario.count) {
                    const auto count =
                        static_cast<std::uint32_t>(std::min<std::uint64_t>(sliceSize, scenario.count - done));
                    SliceRequest slice;
                    slice.kernel = kernel;
                    slice.scenario = scenario.name;
                    slice.cache = scenario.cache;
                    slice.start = static_cast<std::uint32_t>(scenario.start + done);
                    slice.count = count;
                    slice.localSize = scenario.localSize;
                    slice.pass = pass;
                    plan.slices.push_back(slice);
                    plan.runOfSlice.push_back(plan.runs.size());
                    done += count;
                    ++run.sliceCount;
                }
                plan.runs.push_back(run);
            }
        }
    }
    return plan;
}

std::uint64_t countSlices(const std::vector<Scenario>& scenarios, std::size_t kernels, unsigned repeat,
                          std::uint32_t sliceItems) {
    std::uint64_t perPass = 0;
    for (const Scenario& scenario : scenarios) {
        const std::uint32_t local = std::max<std::uint32_t>(scenario.localSize, 1);
        const std::uint64_t slice = std::max(sliceItems / local, std::uint32_t{1}) * std::uint64_t{local};
        perPass += (std::uint64_t{scenario.count} + slice - 1) / slice;
    }
    return perPass * kernels * repeat;
}

std::uint64_t plannedItems(const SweepPlan& plan) {
    std::uint64_t items = 0;
    for (const SliceRequest& slice : plan.slices)
        items += slice.count;
    return items;
}

}  // namespace kernelsweep
