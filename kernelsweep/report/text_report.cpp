#include "kernelsweep/report/text_report.h"

#include <cinttypes>
#include <cstdio>

#include "kernelsweep/check/verdict.h"
#include "kernelsweep/format/quantity_text.h"
#include "kernelsweep/limits/kernel_limits.h"
#include "kernelsweep/version.h"

namespace kernelsweep {
namespace {

std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string rateText(std::uint64_t items, double seconds) {
    return seconds > 0 ? format("%.0f items/s", static_cast<double>(items) / seconds) : std::string("- items/s");
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

std::string rangesLine(const MismatchRanges& ranges, std::size_t listed) {
    const std::vector<MismatchRange> all = ranges.ordered();
    if (all.empty()) return "";
    std::string line = "  failing ranges:";
    for (std::size_t i = 0; i < all.size() && i < listed; ++i) {
        const MismatchRange& range = all[i];
        const std::uint64_t span = std::uint64_t{range.last} - range.first + 1;
        line +=
            std::string(i == 0 ? " " : ", ") + mismatchKindText(range.kind) + " " + std::to_string(range.first) + ".." +
            std::to_string(range.last) + " (" +
            (range.items == span ? std::to_string(span) : std::to_string(range.items) + " of " + std::to_string(span)) +
            ")";
    }
    if (all.size() > listed) line += ", ... " + std::to_string(all.size() - listed) + " more";
    if (ranges.coarsened())
        line += "; coarsened: gaps under " + std::to_string(ranges.joinDistance()) + " items joined";
    return line + "\n";
}

std::string wordText(std::uint32_t word) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08" PRIX32, word);
    return text;
}

std::string settingLine(const std::string& source, const std::vector<std::string>& kernels,
                        const std::string& buildOptions) {
    std::string line = std::string("kernelsweep ") + kVersion + ": " + source + ", kernels";
    for (const std::string& kernel : kernels)
        line += " " + kernel;
    return line + ", build options " + quoted(buildOptions) + "\n";
}

std::string deviceLine(const DeviceInfo& device) {
    return "device " + std::to_string(device.index) + ": " + quoted(device.name) + " on platform " +
           quoted(device.platformName) + ", " + std::to_string(device.computeUnits) +
           " compute units, work-groups up to " + std::to_string(device.maxWorkGroupSize) + ", allocations up to " +
           memoryText(device.maxAllocBytes) + ", global memory " + memoryText(device.globalMemBytes) + "\n";
}

std::string scenarioLine(const Scenario& scenario) {
    return "scenario " + scenario.name + ": " + describeCache(scenario.cache) + ", items " +
           rangeText(scenario.start, scenario.count) + " (" + std::to_string(scenario.count) + "), local " +
           std::to_string(scenario.localSize) + ": " + scenario.purpose + "\n";
}

std::string runLines(const RunRecord& record, const SweepPlan& plan, const DeviceInfo& device, unsigned repeat) {
    const PlannedRun& run = plan.runs[record.run];
    const Scenario& scenario = plan.scenarios[run.scenario];
    std::string line = std::string(verdictLabel(runVerdict(record))) + " " + run.kernel + " device " +
                       std::to_string(device.index) + " " + quoted(device.name) + " " + scenario.name;
    if (repeat > 1) line += " pass " + std::to_string(run.pass + 1) + "/" + std::to_string(repeat);
    line += " " + cacheToken(scenario.cache) + " items " + rangeText(scenario.start, scenario.count) + " local " +
            std::to_string(run.local.size) + (run.local.declaredByKernel ? " (reqd_work_group_size)" : "") + ": ";
    if (!record.error.empty()) {
        line += record.error;
        if (record.tally.checked > 0)
            line += " (" + std::to_string(record.tally.matching) + " of " + std::to_string(record.tally.checked) +
                    " items of the other slices match)";
    } else {
        line += std::to_string(record.tally.matching) + " of " + std::to_string(record.tally.checked) + " match, " +
                secondsText(record.kernelSeconds) + ", " + rateText(record.tally.checked, record.kernelSeconds) +
                "; private " + std::to_string(record.facts.privateMemBytes) + " B, local " +
                std::to_string(record.facts.localMemBytes) + " B, multiple " +
                std::to_string(record.facts.preferredMultiple);
    }
    const std::string unknown = uncomparedLimits(record.facts, device, cacheBytes(scenario.cache));
    if (!unknown.empty()) line += "; " + unknown;
    line += "\n";

    for (const Mismatch& m : record.tally.firstMismatches)
        line += "  item " + std::to_string(m.item) + ": Word " + std::to_string(m.word) + " expected " +
                wordText(m.expected) + " got " + wordText(m.got) + (m.unwritten ? " (unwritten)" : "") + "\n";
    const std::uint64_t listed = record.tally.firstMismatches.size();
    const std::uint64_t differing = record.tally.checked - record.tally.matching;
    if (differing > listed) line += "  ... " + std::to_string(differing - listed) + " more items differ\n";
    if (record.tally.unwritten > 0)
        line += "  " + std::to_string(record.tally.unwritten) + " of " + std::to_string(record.tally.checked) +
                " items unwritten\n";
    line += rangesLine(record.shape.ranges());
    if (record.tally.writtenOutside())
        line += "  wrote past the " + std::to_string(scenario.count) + " items asked for (" +
                std::to_string(record.tally.guardItemsWritten) + " guard items changed)\n";
    if (record.launchSeconds.size() > 1 && record.launchSeconds.size() == record.launchItems.size()) {
        line += "  " + std::to_string(record.launchSeconds.size()) + " launches:";
        for (std::size_t i = 0; i < record.launchSeconds.size(); ++i)
            line += std::string(i == 0 ? " " : ", ") + secondsText(record.launchSeconds[i]) + " " +
                    rateText(record.launchItems[i], record.launchSeconds[i]);
        line += "\n";
    }
    for (const Hint& hint : record.hints)
        line += "  hint: " + hint.text + "\n";
    return line;
}

std::string lateHintLine(const RunRecord& record, const SweepPlan& plan, const DeviceInfo& device, const Hint& hint) {
    const PlannedRun& run = plan.runs[record.run];
    return "hint for " + run.kernel + " on device " + std::to_string(device.index) + ", " +
           plan.scenarios[run.scenario].name + ": " + hint.text + "\n";
}

std::string deviceVerdictLine(const DeviceInfo& device, std::size_t deviceSlot, const std::vector<RunRecord>& records,
                              std::size_t runsPlanned, bool interrupted) {
    std::size_t passing = 0;
    for (const RunRecord& record : records)
        if (record.deviceSlot == deviceSlot && runVerdict(record) == Verdict::pass) ++passing;
    return "device " + std::to_string(device.index) + " " + quoted(device.name) + ": " +
           verdictLabel(deviceVerdict(records, deviceSlot, runsPlanned, interrupted)) + ", " + std::to_string(passing) +
           " of " + std::to_string(runsPlanned) + " runs pass\n";
}

std::string hostReferenceLine(std::uint64_t items, double seconds) {
    return "host reference: " + std::to_string(items) + " items in " + secondsText(seconds) + ", " +
           rateText(items, seconds) + "\n";
}

std::string finalVerdictLine(const std::vector<RunRecord>& records, std::size_t runsPlanned, bool interrupted) {
    std::size_t failed = 0, finished = 0;
    std::uint64_t checked = 0, matching = 0;
    for (const RunRecord& record : records) {
        if (!record.passed()) ++failed;
        if (!record.interrupted) ++finished;
        checked += record.tally.checked;
        matching += record.tally.matching;
    }
    const std::string counts = std::to_string(matching) + " of " + std::to_string(checked) + " items match";
    const Verdict verdict = sweepVerdict(records, interrupted);
    if (verdict == Verdict::interrupted)
        return "INTERRUPTED: " + std::to_string(finished) + " of " + std::to_string(runsPlanned) + " runs finished, " +
               std::to_string(failed) + " failed, " + counts + "\n";
    if (verdict == Verdict::pass) return "PASS: " + std::to_string(records.size()) + " runs, " + counts + "\n";
    return "FAIL: " + std::to_string(failed) + " of " + std::to_string(records.size()) + " runs failed, " + counts +
           "\n";
}

}  // namespace kernelsweep
