/*
 * Turns per-pass timings into rate rows and comparisons against the first kernel. Passes are
 * grouped by device, scenario and the kernel's place in kernels, and the map's key order gives the
 * rows that order. Each group's rates are sorted for least, median and greatest, and the pass at
 * the median decides the too-short mark. A second loop pairs every other kernel's passes with the
 * first kernel's by pass number on the same device and scenario.
 */
#include "kernelsweep/check/speed_stats.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace kernelsweep {
namespace {

double rateOf(const PassSpeed& pass) {
    return static_cast<double>(pass.items) / pass.kernelSeconds;
}

// A kernel missing from kernels gets kernels.size(), so its groups sort after every listed
// kernel's.
std::size_t kernelOrder(const std::vector<std::string>& kernels, const std::string& kernel) {
    return static_cast<std::size_t>(std::find(kernels.begin(), kernels.end(), kernel) - kernels.begin());
}

}  // namespace

bool tooShortToTime(const PassSpeed& pass) {
    return pass.kernelSeconds < kShortestTimedLaunchSeconds || pass.workGroups < pass.computeUnits;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // For {4, 1, 3, 2}: sorted 1, 2, 3, 4, middle 2, giving (2 + 3) / 2 = 2.5.
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

SpeedSummary summarizeSpeed(const std::vector<PassSpeed>& passes, const std::vector<std::string>& kernels) {
    // (device, scenario, kernel's place) -> its passes
    using Key = std::tuple<std::size_t, std::size_t, std::size_t>;
    std::map<Key, std::vector<const PassSpeed*>> groups;
    // Passes with zero seconds or items are dropped before any rate is taken, so rateOf never
    // divides by zero and every group holds at least one pass.
    for (const PassSpeed& pass : passes)
        if (pass.kernelSeconds > 0 && pass.items > 0)
            groups[{pass.deviceSlot, pass.scenario, kernelOrder(kernels, pass.kernel)}].push_back(&pass);

    SpeedSummary summary;
    for (const auto& [key, group] : groups) {
        std::vector<double> rates, seconds;
        std::vector<const PassSpeed*> byRate = group;
        std::sort(byRate.begin(), byRate.end(),
                  [](const PassSpeed* a, const PassSpeed* b) { return rateOf(*a) < rateOf(*b); });
        for (const PassSpeed* pass : byRate)
            rates.push_back(rateOf(*pass));
        SpeedRow row;
        row.deviceSlot = std::get<0>(key);
        row.scenario = std::get<1>(key);
        row.kernel = group.front()->kernel;
        row.passes = group.size();
        row.minRate = rates.front();
        row.maxRate = rates.back();
        row.medianRate = median(rates);
        // Rates 80, 100 and 120 give (120 - 80) / 100 = 0.4.
        row.spread = (row.maxRate - row.minRate) / row.medianRate;
        // The pass at the median (the slower of the middle two): its time and shape decide the mark.
        const PassSpeed& middle = *byRate[(byRate.size() - 1) / 2];
        row.tooShort = tooShortToTime(middle);
        row.medianSeconds = middle.kernelSeconds;
        row.sigma = sampleSigma(rates);
        row.outliers = countOutliers(rates);
        row.localSize = middle.localSize;
        row.localDeclared = middle.localDeclared;
        summary.rows.push_back(row);
    }

    if (kernels.size() < 2) return summary;
    for (const SpeedRow& row : summary.rows) {
        if (row.kernel == kernels.front() || row.tooShort) continue;
        const auto base = std::find_if(summary.rows.begin(), summary.rows.end(), [&](const SpeedRow& other) {
            return other.deviceSlot == row.deviceSlot && other.scenario == row.scenario &&
                   other.kernel == kernels.front();
        });
        if (base == summary.rows.end() || base->tooShort) continue;
        const auto& ours = groups.at({row.deviceSlot, row.scenario, kernelOrder(kernels, row.kernel)});
        // The first kernel's place is 0. This lookup finds a group because base is a row built
        // from that group.
        const auto& theirs = groups.at({row.deviceSlot, row.scenario, 0});
        std::vector<double> ratios;
        std::vector<PairedRates> pairs;
        for (const PassSpeed* pass : ours)
            for (const PassSpeed* other : theirs)
                if (other->pass == pass->pass) {
                    ratios.push_back(rateOf(*pass) / rateOf(*other));
                    pairs.push_back(PairedRates{rateOf(*pass), rateOf(*other)});
                }
        if (ratios.empty()) continue;
        SpeedComparison comparison;
        comparison.deviceSlot = row.deviceSlot;
        comparison.scenario = row.scenario;
        comparison.kernel = row.kernel;
        comparison.baseline = kernels.front();
        comparison.passes = ratios.size();
        // The median ratio divides the two rows' median rates, while the least and greatest come
        // from the paired ratios.
        comparison.ratioMedian = row.medianRate / base->medianRate;
        comparison.ratioMin = *std::min_element(ratios.begin(), ratios.end());
        comparison.ratioMax = *std::max_element(ratios.begin(), ratios.end());
        comparison.stats = ratioStatistics(pairs);
        comparison.localSize = row.localSize;
        comparison.localDeclared = row.localDeclared;
        comparison.baselineLocalSize = base->localSize;
        comparison.baselineLocalDeclared = base->localDeclared;
        summary.comparisons.push_back(comparison);
    }
    return summary;
}

}  // namespace kernelsweep
