/*
 * Turns a sweep's plan, devices, run records and totals into the plain-text report lines, one
 * function per kind of line. The functions keep no state: each builds a string from its arguments,
 * and most end every line they make in "\n". A run's block starts with a line built from its
 * verdict, kernel, device and scenario, and puts indented detail lines under it. Lines that can
 * grow long go through wrappedLine with an indent for the lines it continues onto. The final
 * verdict line is built here, then handed to withLinesNotRunHere together with the AMD path
 * counts.
 */
#include "kernelsweep/report/text_report.h"
#include "kernelsweep/report/amd_paths_report.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "kernelsweep/check/verdict.h"
#include "kernelsweep/format/quantity_text.h"
#include "kernelsweep/format/rate_text.h"
#include "kernelsweep/format/wrapped_line.h"
#include "kernelsweep/limits/kernel_limits.h"
#include "kernelsweep/report/simulator_report.h"
#include "kernelsweep/version.h"

namespace kernelsweep {
namespace {

// "1 run", "2 runs": the count and the noun agreeing with it.
std::string counted(std::uint64_t count, const std::string& noun) {
    // The plural only adds "s" when count is not 1, so 0 reads "0 runs", 1 reads "1 run" and 2
    // reads "2 runs".
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// ", 38.6 k items/s" for a run that produced items in measurable time, else nothing.
std::string runRateText(const RunRecord& record) {
    // A run whose checked items were all left unwritten passes 0 items to launchRateText. The
    // launch count is at least 1 even when no launch times were recorded.
    const bool produced = record.tally.checked > record.tally.unwritten;
    const std::string rate = launchRateText(produced ? record.tally.checked : 0, record.kernelSeconds,
                                            std::max<std::size_t>(record.launchSeconds.size(), 1));
    return rate.empty() ? "" : ", " + rate;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

// Lists ranges in the order ranges.ordered() gives, stopping after `listed`. It returns an empty
// string, not a bare header, when there are no ranges.
std::string rangesLine(const MismatchRanges& ranges, std::size_t listed) {
    const std::vector<MismatchRange> all = ranges.ordered();
    if (all.empty()) return "";
    std::string line = "  failing ranges:";
    for (std::size_t i = 0; i < all.size() && i < listed; ++i) {
        const MismatchRange& range = all[i];
        // The span is last - first + 1, worked out in std::uint64_t. With 60 items in 10265..10328
        // the span is 64, so the text reads "(60 of 64)". A range where every item fails shows
        // only "(64)".
        const std::uint64_t span = std::uint64_t{range.last} - range.first + 1;
        line +=
            std::string(i == 0 ? " " : ", ") + mismatchKindText(range.kind) + " " + std::to_string(range.first) + ".." +
            std::to_string(range.last) + " (" +
            (range.items == span ? std::to_string(span) : std::to_string(range.items) + " of " + std::to_string(span)) +
            ")";
    }
    // With 7 ranges and listed 4, four are named and the line ends ", ... 3 more".
    if (all.size() > listed) line += ", ... " + std::to_string(all.size() - listed) + " more";
    // When ranges were coarsened, nearby ranges were merged, so a listed range can hold items that
    // did not fail. The join distance says how wide those merged gaps could be.
    if (ranges.coarsened())
        line += "; coarsened: gaps under " + std::to_string(ranges.joinDistance()) + " items joined";
    return line + "\n";
}

std::string wordText(std::uint32_t word) {
    char text[16];
    // The buffer needs 11 bytes for "0x", eight upper-case hex digits and the terminator. PRIX32
    // keeps the format right for std::uint32_t on every platform.
    std::snprintf(text, sizeof text, "0x%08" PRIX32, word);
    return text;
}

std::string settingLine(const std::string& source, const std::vector<std::string>& kernels,
                        const std::string& buildOptions) {
    // The version first, then the source and each kernel name separated by spaces, then the build
    // options in quotes, even when they are empty.
    std::string line = std::string("kernelsweep ") + kVersion + ": " + source + ", kernels";
    for (const std::string& kernel : kernels)
        line += " " + kernel;
    // A long path or many kernels wrap rather than pass the terminal's width.
    return wrappedLine(line + ", build options " + quoted(buildOptions), "", "  ");
}

// An empty vendor or driver prints as "unknown". With no PCI address the text holds its own "\n
// ", so this returns two lines instead of one.
std::string cardIdentityLines(const DeviceInfo& device) {
    std::string identity = "  " + (device.vendor.empty() ? std::string("vendor unknown") : device.vendor) +
                           ", driver " + (device.driverVersion.empty() ? "unknown" : device.driverVersion) + ", ";
    identity += device.pciAddress.empty()
                    ? "no PCI address from the platform\n  so told apart only by host, platform, device index and the "
                      "GPU assigned"
                    : "PCI " + device.pciAddress;
    return identity + "\n";
}

// Three lines: name and compute units, then platform and memory, then the card identity lines,
// which add a fourth line when there is no PCI address.
std::string deviceLine(const DeviceInfo& device) {
    return "device " + std::to_string(device.index) + ": " + quoted(device.name) + ", " +
           std::to_string(device.computeUnits) + " compute units, work-groups up to " +
           std::to_string(device.maxWorkGroupSize) + "\n  platform " + quoted(device.platformName) +
           ", allocations up to " + memoryText(device.maxAllocBytes) + ", global memory " +
           memoryText(device.globalMemBytes) + "\n" + cardIdentityLines(device);
}

std::string placementLine(const RunPlacement& placement) {
    std::string line = "host " + (placement.host.empty() ? std::string("unknown") : placement.host);
    const SchedulerPlacement& slurm = placement.scheduler;
    // The Slurm details appear only under a scheduler. The array job and task appear only when an
    // array job id is set. The GPU list appears only when it is not empty.
    if (slurm.underScheduler()) {
        line += ", Slurm job " + slurm.jobId;
        if (!slurm.arrayJobId.empty()) line += " (array job " + slurm.arrayJobId + ", task " + slurm.arrayTaskId + ")";
        const std::vector<std::string> gpus = slurm.assignedGpus();
        if (!gpus.empty()) {
            line += ", GPUs assigned:";
            for (const std::string& gpu : gpus)
                line += " " + gpu;
        }
    }
    return line + "\n";
}

std::string signatureLines(const KernelFigures& figures) {
    std::string lines;
    // A warning names the kernel, the argument and the items it would misread: wrapped, not cut.
    for (const std::string& warning : figures.signatureWarnings)
        lines += wrappedLine("warning: " + warning, "  ", "    ");
    // Printed once, after any warnings. It is the only hint that argument signedness could not be
    // checked.
    if (!figures.argumentTypesCompared)
        lines += "  arguments checked by count and size only: the device gives no argument types\n";
    return lines;
}

std::string kernelFiguresLine(const std::string& kernel, const DeviceInfo& device, const KernelFigures& figures) {
    // A long kernel name wraps the figures rather than passing the terminal's width.
    return wrappedLine("kernel " + kernel + " on device " + std::to_string(device.index) + ": private " +
                           std::to_string(figures.privateMemBytes) + " B per work-item, local " +
                           std::to_string(figures.localMemBytes) + " B per work-group, work-group size multiple " +
                           std::to_string(figures.preferredMultiple),
                       "", "  ") +
           signatureLines(figures);
}

// The scenario line itself is not wrapped. Only the purpose under it is wrapped, with "  " before
// its first line and "    " before the rest.
std::string scenarioLine(const Scenario& scenario) {
    return "scenario " + scenario.name + ": " + describeCache(scenario.cache) + ", items " +
           rangeText(scenario.start, scenario.count) + " (" + std::to_string(scenario.count) + "), local " +
           std::to_string(scenario.localSize) + "\n" + wrappedLine(scenario.purpose, "  ", "    ");
}

std::string runLines(const RunRecord& record, const SweepPlan& plan, const DeviceInfo& device, unsigned repeat) {
    // record.run must be a valid index into plan.runs, and run.scenario a valid index into
    // plan.scenarios. Both are indexed without a check.
    const PlannedRun& run = plan.runs[record.run];
    const Scenario& scenario = plan.scenarios[run.scenario];
    std::string line = std::string(verdictLabel(record.verdict)) + " " + run.kernel + " device " +
                       std::to_string(device.index) + " " + scenario.name;
    // run.pass counts from zero, so the first of three passes reads "pass 1/3".
    if (repeat > 1) line += " pass " + std::to_string(run.pass + 1) + "/" + std::to_string(repeat);
    // The scenario's line gives its Cache, range and local size; a run only says where it differs.
    if (run.local.size != scenario.localSize)
        line +=
            " local " + std::to_string(run.local.size) + (run.local.declaredByKernel ? " (reqd_work_group_size)" : "");
    if (!run.macros.empty()) line += " " + macroSetText(run.macros, run.subGroupSize);
    line += ": ";
    // Only one outcome is shown. A not-simulated note wins over an error, and an error wins over
    // the match counts and timing.
    if (!record.notSimulated.empty()) {
        line += record.notSimulated;
    } else if (!record.error.empty()) {
        line += record.error;
        // An error that still left checked items reports how many of those match, so a slice that
        // failed does not hide the slices that worked.
        if (record.tally.checked > 0)
            line += " (" + std::to_string(record.tally.matching) + " of " + std::to_string(record.tally.checked) +
                    " items of the other slices match)";
    } else {
        line += std::to_string(record.tally.matching) + " of " + std::to_string(record.tally.checked) + " match, " +
                secondsText(record.kernelSeconds) + runRateText(record);
    }
    // A run the simulator could not run has no limits to compare.
    const std::string unknown =
        record.notSimulated.empty() ? uncomparedLimits(record.kernelFigures, device, cacheBytes(scenario.cache)) : "";
    if (!unknown.empty()) line += "; " + unknown;
    line += "\n";

    for (const Mismatch& m : record.tally.firstMismatches)
        line += "  item " + std::to_string(m.item) + ": Word " + std::to_string(m.word) + " expected " +
                wordText(m.expected) + " got " + wordText(m.got) + (m.unwritten ? " (unwritten)" : "") + "\n";
    // Counts the items that differ, not just those listed. With checked 1000, matching 900 and 8
    // mismatches listed, the line reads "... 92 more items differ".
    const std::uint64_t listed = record.tally.firstMismatches.size();
    const std::uint64_t differing = record.tally.checked - record.tally.matching;
    if (differing > listed)
        line += "  ... " + std::to_string(differing - listed) + " more " +
                (differing - listed == 1 ? "item differs" : "items differ") + "\n";
    // misplaced is tested and dereferenced like an optional. It names one item that holds the
    // value meant for another host item.
    if (record.misplaced)
        line += "  item " + std::to_string(record.misplaced->item) + " holds host item " +
                std::to_string(record.misplaced->holds) + "\n";
    if (record.tally.unwritten > 0)
        line += "  " + std::to_string(record.tally.unwritten) + " of " + std::to_string(record.tally.checked) +
                " items unwritten\n";
    line += rangesLine(record.shape.ranges());
    if (record.tally.writtenOutside())
        line += "  wrote past the " + std::to_string(scenario.count) + " items asked for (" +
                counted(record.tally.guardItemsWritten, "guard item") + " changed)\n";
    // Per-launch figures print only when there is more than one launch and each launch time has an
    // item count. Each rate is over a single launch, so the last argument is 1.
    if (record.launchSeconds.size() > 1 && record.launchSeconds.size() == record.launchItems.size()) {
        line += "  " + std::to_string(record.launchSeconds.size()) + " launches:";
        for (std::size_t i = 0; i < record.launchSeconds.size(); ++i)
            line += std::string(i == 0 ? " " : ", ") + secondsText(record.launchSeconds[i]) + " " +
                    launchRateText(record.launchItems[i], record.launchSeconds[i], 1);
        line += "\n";
    }
    line += simulatorLines(record);
    for (const Hint& hint : record.hints)
        line += wrappedLine("hint: " + hint.text, "  ", "    ");
    if (!record.rerunCommand.empty()) line += "  run it alone: " + record.rerunCommand + "\n";
    return line;
}

// Names the kernel, device and scenario, because a late hint prints apart from its run's lines.
std::string lateHintLine(const RunRecord& record, const SweepPlan& plan, const DeviceInfo& device, const Hint& hint) {
    const PlannedRun& run = plan.runs[record.run];
    return wrappedLine("hint for " + run.kernel + " on device " + std::to_string(device.index) + ", " +
                           plan.scenarios[run.scenario].name + ": " + hint.text,
                       "", "  ");
}

// The noun and the verb agree with runsPerDevice, giving "1 of 1 run passes" but "8 of 8 runs
// pass".
std::string deviceVerdictLine(const DeviceInfo& device, const DeviceResult& result, std::size_t runsPerDevice) {
    return "device " + std::to_string(device.index) + " " + quoted(device.name) + ": " + verdictLabel(result.verdict) +
           ", " + std::to_string(result.passing) + " of " + counted(runsPerDevice, "run") +
           (runsPerDevice == 1 ? " passes" : " pass") + "\n";
}

std::string hostReferenceLine(std::uint64_t items, double seconds) {
    const std::string rate = rateText(items, seconds);
    // The ", " goes before the rate only when rateText returns one.
    return "host reference: " + counted(items, "item") + " in " + secondsText(seconds) + (rate.empty() ? "" : ", ") +
           rate + "\n";
}

namespace {

// The verdict is tested in a fixed order: not simulated, then interrupted, then pass, and anything
// else is a failure. Every form ends with the matching and checked item counts.
std::string verdictLine(const SweepResult& result) {
    const RunTotals& totals = result.totals;
    const std::size_t failed = totals.failed, runs = result.records.size();
    const std::string counts =
        std::to_string(totals.matching) + " of " + counted(totals.checked, "item") + " match";
    if (result.verdict == Verdict::notSimulated)
        return "NOT SIMULATED: " + std::to_string(totals.notSimulated) + " of " + counted(runs, "run") +
               " could not run on the simulator, " + std::to_string(failed - totals.notSimulated) + " failed, " +
               counts + "\n";
    if (result.verdict == Verdict::interrupted)
        return "INTERRUPTED: " + std::to_string(totals.finished) + " of " + counted(result.runsPlanned, "run") +
               " finished, " + std::to_string(failed) + " failed, " + counts + "\n";
    if (result.verdict == Verdict::pass) return "PASS: " + counted(runs, "run") + ", " + counts + "\n";
    // What failed, so that "every item matches" never reads as a contradiction.
    std::vector<std::string> causes;
    // Causes are listed in a fixed order, and only those with a nonzero count. When there are
    // none, the parentheses are left out.
    if (totals.wrongItems > 0) causes.push_back(std::to_string(totals.wrongItems) + " with wrong items");
    if (totals.wroteOutside > 0)
        causes.push_back(std::to_string(totals.wroteOutside) + " wrote past the items asked for");
    if (totals.producedNothing > 0) causes.push_back(std::to_string(totals.producedNothing) + " produced no items");
    if (totals.withFindings > 0) causes.push_back(std::to_string(totals.withFindings) + " with simulator findings");
    std::string why;
    for (const std::string& cause : causes)
        why += (why.empty() ? "" : ", ") + cause;
    return "FAIL: " + std::to_string(failed) + " of " + counted(runs, "run") + " failed" +
           (why.empty() ? "" : " (" + why + ")") + ", " + counts + "\n";
}

}  // namespace

// The verdict, and how many lines an AMD GPU compiles that no check ran.
std::string finalVerdictLine(const SweepResult& result) {
    // The line is built here and then passed, with result.amdPaths, to withLinesNotRunHere, which
    // returns what is printed.
    return withLinesNotRunHere(verdictLine(result), result.amdPaths);
}

}  // namespace kernelsweep
