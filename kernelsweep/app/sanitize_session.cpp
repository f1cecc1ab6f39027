#include "kernelsweep/app/sanitize_session.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernelsweep/app/sweep_reporters.h"
#include "kernelsweep/app/sweep_session.h"
#include "kernelsweep/check/simulator_log.h"
#include "kernelsweep/check/run_fold.h"
#include "kernelsweep/check/sweep_result.h"
#include "kernelsweep/check/verdict.h"
#include "kernelsweep/device/device_sweep.h"
#include "kernelsweep/device/simulated_device.h"
#include "kernelsweep/exit_status.h"
#include "kernelsweep/format/shell_words.h"
#include "kernelsweep/plan/rerun_command.h"
#include "kernelsweep/plan/run_plan.h"
#include "kernelsweep/reference/host_caches.h"
#include "kernelsweep/report/activity_line.h"
#include "kernelsweep/report/document_format.h"
#include "kernelsweep/report/progress_meter.h"
#include "opencl_host/diagnostics.h"
#include "opencl_host/source_file.h"
#include "refhash/derive_items.h"
#include "refhash/parallel_derive.h"

namespace kernelsweep {
namespace {

// The simulator's name for the source in its reports and build logs.
constexpr const char* kSimulatorSourceName = "input.cl";

// The file's name as the user gave it, without its folders.
std::string fileName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The build log with the simulator's name for the source replaced by the user's.
std::string withUserFileName(std::string log, const std::string& file) {
    const std::string simulatorName = kSimulatorSourceName;
    for (std::size_t at = log.find(simulatorName); at != std::string::npos;
         at = log.find(simulatorName, at + file.size())) {
        log.replace(at, simulatorName.size(), file);
    }
    return log;
}

// The simulator cannot run OpenCL 2.0's generic address space (a pointer to
// private memory passed to a function without an address space, for example).
// Such a source, when it needs nothing else of OpenCL 2.0, builds as OpenCL 1.2,
// where such a pointer is a private one: the same kernel without the cast.
// Returns the options with -cl-std=CL2.0 (or CL3.0) made CL1.2, or nothing
// when they choose no such version.
std::optional<std::string> withoutGenericAddressSpace(const std::string& options) {
    for (const char* version : {"-cl-std=CL2.0", "-cl-std=CL3.0"}) {
        const std::size_t at = options.find(version);
        if (at != std::string::npos) {
            std::string changed = options;
            changed.replace(at, std::string(version).size(), "-cl-std=CL1.2");
            return changed;
        }
    }
    return std::nullopt;
}

bool needsGenericAddressSpace(const std::string& fatalError) {
    return fatalError.find("addrspacecast") != std::string::npos;
}

// The first line of a build log that says "error", else its first line.
std::string firstError(const std::string& log) {
    std::size_t begin = 0;
    std::string first;
    while (begin < log.size()) {
        const std::size_t end = log.find('\n', begin);
        const std::string line = log.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (first.empty()) first = line;
        if (line.find("error") != std::string::npos) return line;
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    return first;
}

// One pass over the runs on the simulator, with one build's options.
class SimulatorPass {
  public:
    SimulatorPass(const SweepPlan& plan, const std::string& file, HostCaches& caches,
                  const std::vector<std::uint32_t>& expected, ActivityLine& activity)
        : plan_(plan), file_(file), caches_(caches), expected_(expected), activity_(activity) {}

    // Runs every slice of the plan on device; false when stopped early.
    bool run(DeviceSweep& device, const std::atomic<bool>& stop) {
        showActivity(0);
        return device.run(
            plan_.slices,
            [&](const CacheChoice& cache) -> const std::vector<std::uint8_t>& { return caches_.get(cache); },
            [&](std::size_t, std::size_t sliceIndex, SliceOutcome&& outcome) { take(sliceIndex, std::move(outcome)); },
            &stop);
    }

    // The runs finished, by plan run index, each with the fatal error that
    // stopped the simulator (empty when it ran).
    std::map<std::size_t, RunRecord>& records() { return records_; }
    const std::map<std::size_t, std::string>& fatalErrors() const { return fatalErrors_; }

  private:
    void showActivity(std::size_t sliceIndex) {
        if (sliceIndex >= plan_.slices.size()) return activity_.clear();
        activity_.show("simulating " + plan_.slices[sliceIndex].kernel + " (" + std::to_string(sliceIndex + 1) +
                       " of " + std::to_string(plan_.slices.size()) + ")");
    }

    void take(std::size_t sliceIndex, SliceOutcome&& outcome) {
        const SliceRequest& slice = plan_.slices[sliceIndex];
        const std::size_t run = plan_.runOfSlice[sliceIndex];
        auto found = records_.find(run);
        if (found == records_.end()) found = records_.emplace(run, openRun(plan_, run, 0)).first;
        RunRecord& record = found->second;
        const SimulatorLog log = readSimulatorLog(outcome.deviceLog, file_);
        record.findings = log.findings;
        record.toolFindings = log.toolFindings;
        record.reportLimitReached = log.reportLimitReached;
        if (log.fatalError.empty()) {
            foldSlice(slice, outcome, expected_, caches_.get(slice.cache), record);
        } else {
            // The simulator stopped: neither the outcome's error nor its items say anything of the kernel.
            ++record.slicesDone;
            record.facts = outcome.facts;
            fatalErrors_[run] = log.fatalError;
        }
        showActivity(sliceIndex + 1);
    }

    const SweepPlan& plan_;
    const std::string& file_;
    HostCaches& caches_;
    const std::vector<std::uint32_t>& expected_;
    ActivityLine& activity_;
    std::map<std::size_t, RunRecord> records_;
    std::map<std::size_t, std::string> fatalErrors_;
};

}  // namespace

int runSanitize(const CommandLine& options, const std::atomic<bool>& stop) {
    SweepReporters reporters;
    if (!reporters.open(options, reportStream(options))) return kExitUsage;
    SweepResult result;
    result.setting = sweepSetting(options);
    result.setting.simulated = true;
    // Every stop before the first run: one line on standard error, and the report files say the same.
    const auto stopBeforeRuns = [&](const std::string& message, const std::string& buildLog = "") {
        return reporters.stopBeforeRuns(result, SweepStop{message, buildLog});
    };

    const Scenario scenario = sanitizeScenario(options);
    if (std::uint64_t{scenario.start} + scenario.count > (std::uint64_t{1} << 32))
        return stopBeforeRuns("--start/--count: the range " + std::to_string(scenario.start) + " + " +
                              std::to_string(scenario.count) + " goes beyond item 4294967295");
    if (scenario.count > kSliceItems)
        return stopBeforeRuns("--count: --sanitize simulates at most " + std::to_string(kSliceItems) +
                              " items per kernel (10 to 25 a second), not " + std::to_string(scenario.count));
    if (scenario.localSize > kSimulatedMaxWorkGroupSize)
        return stopBeforeRuns("--local: " + std::to_string(scenario.localSize) +
                              " is above the simulated device's largest work-group size, " +
                              std::to_string(kSimulatedMaxWorkGroupSize));

    SweepSetup setup;
    std::string reason;
    if (!opencl_host::readSourceFile(options.source, setup.sourceText, reason))
        return stopBeforeRuns("cannot read " + options.source + ": " + reason + missingSourceHint(options.source));
    result.setting.sourceHash = sourceKeccak256(setup.sourceText);
    std::string error;
    const std::unique_ptr<SimulatedDevice> simulator = SimulatedDevice::prepare(error);
    if (!simulator) return stopBeforeRuns(error);
    setup.buildOptions = options.buildOptions;
    setup.kernels = options.kernels;
    setup.timeoutSeconds = options.timeoutSeconds;
    simulator->configure(setup);
    result.setting.selection = setup.selection;
    const std::string file = fileName(options.source);

    SetupReport failure;
    std::unique_ptr<DeviceSweep> device = DeviceSweep::open(setup, failure);
    if (!device)
        return stopBeforeRuns(failure.message, failure.failure == SetupFailure::buildFailed
                                                   ? withUserFileName(failure.buildLog, file)
                                                   : "");
    result.devices = device->devices();
    result.plan = planSweep({scenario}, options.kernels, options.repeat);
    planResult(result);
    const SweepPlan& plan = result.plan;
    reporters.begin(result);

    HostCaches caches;
    const std::vector<std::uint8_t>& cache = caches.get(scenario.cache);
    std::vector<std::uint32_t> expected(std::size_t{scenario.count} * kItemWords);
    refhash::deriveItemsParallel(cache.data(), scenario.cache.items, scenario.start, scenario.count, expected.data());

    ActivityLine activity(progressTerminal());
    SimulatorPass first(plan, file, caches, expected, activity);
    bool completed = first.run(*device, stop);
    device.reset();
    std::map<std::size_t, RunRecord> records = std::move(first.records());

    // Runs the simulator stopped for the generic address space go again, built as OpenCL 1.2.
    std::vector<std::size_t> again;
    std::vector<std::string> againKernels;
    const std::optional<std::string> fallback = withoutGenericAddressSpace(options.buildOptions);
    for (const auto& [run, fatal] : first.fatalErrors()) {
        records[run].notSimulated = "the simulator stopped: " + fatal;
        if (!fallback || !needsGenericAddressSpace(fatal)) continue;
        again.push_back(run);
        const std::string& kernel = plan.runs[run].kernel;
        if (std::find(againKernels.begin(), againKernels.end(), kernel) == againKernels.end())
            againKernels.push_back(kernel);
    }
    if (completed && !again.empty()) {
        SweepSetup retry = setup;
        retry.buildOptions = *fallback;
        retry.kernels = againKernels;
        device = DeviceSweep::open(retry, failure);
        if (!device) {
            const std::string why = failure.failure == SetupFailure::buildFailed
                                        ? "it does not compile: " + firstError(withUserFileName(failure.buildLog, file))
                                        : failure.message;
            for (std::size_t run : again)
                records[run].notSimulated += "; built with \"" + *fallback + "\" instead, " + why;
        } else {
            const SweepPlan retryPlan = planSweep({scenario}, againKernels, options.repeat);
            SimulatorPass second(retryPlan, file, caches, expected, activity);
            completed = second.run(*device, stop) && completed;
            device.reset();
            for (auto& [retryRun, record] : second.records()) {
                const PlannedRun& planned = retryPlan.runs[retryRun];
                for (std::size_t run : again) {
                    if (plan.runs[run].kernel != planned.kernel || plan.runs[run].pass != planned.pass) continue;
                    const auto fatal = second.fatalErrors().find(retryRun);
                    RunRecord rebuilt = record;
                    rebuilt.run = run;
                    rebuilt.buildOptionsUsed = *fallback;
                    rebuilt.rebuildReason = first.fatalErrors().at(run);
                    if (fatal != second.fatalErrors().end())
                        rebuilt.notSimulated =
                            "the simulator stopped, also when built with \"" + *fallback + "\": " + fatal->second;
                    records[run] = rebuilt;
                }
            }
        }
    }
    activity.clear();

    for (auto& [run, record] : records)
        result.records.push_back(std::move(record));
    result.interrupted = !completed;
    result.cutShort = result.interrupted;
    result.host.derivePath = refhash::derivePathName(refhash::activeDerivePath());
    result.host.referenceItems = scenario.count;
    result.host.derivedItems = scenario.count;
    settleResult(result);
    for (RunRecord& record : result.records) {
        if (record.verdict == Verdict::fail)
            record.rerunCommand = shellCommand(resanitizeWords(options, plan.runs[record.run].kernel));
        reporters.runFinished(result, record);
    }
    return reporters.end(result, exitStatusOf(result.verdict));
}

}  // namespace kernelsweep
