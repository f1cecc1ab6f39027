#include "kernelsweep/app/sanitize_session.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernelsweep/amd_paths/amd_targets.h"
#include "kernelsweep/app/amd_paths_step.h"
#include "kernelsweep/app/sweep_reporters.h"
#include "kernelsweep/app/sweep_session.h"
#include "kernelsweep/app/worker_output.h"
#include "kernelsweep/check/simulator_log.h"
#include "kernelsweep/check/run_fold.h"
#include "kernelsweep/check/sweep_result.h"
#include "kernelsweep/check/verdict.h"
#include "kernelsweep/device/device_sweep.h"
#include "kernelsweep/device/simulated_device.h"
#include "kernelsweep/exit_status.h"
#include "kernelsweep/format/shell_words.h"
#include "kernelsweep/plan/fit_plan.h"
#include "kernelsweep/plan/rerun_command.h"
#include "kernelsweep/plan/run_plan.h"
#include "kernelsweep/plan/simulator_builds.h"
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

// What became of one planned run on the simulator so far.
struct SimulatedRun {
    RunRecord record;
    bool done = false;                  // the simulator ran it (record holds what it found)
    SimulatorLadder ladder;             // why each build tried could not run it
};

// The simulator's runs of one build and one setting of its checks.
class SimulatorPass {
  public:
    // source: the lines put before the user's source, if any.
    SimulatorPass(const SweepPlan& plan, const std::string& file, const PreludedSource& source, HostCaches& caches,
                  const std::vector<std::vector<std::uint32_t>>& expected, ActivityLine& activity,
                  std::vector<SimulatedRun>& runs)
        : plan_(plan),
          file_(file),
          source_(source),
          caches_(caches),
          expected_(expected),
          activity_(activity),
          runs_(runs) {}

    // Runs the plan's slices of the runs given; false when stopped early.
    bool run(DeviceSweep& device, const std::vector<std::size_t>& slices, const std::string& buildOptions,
             const std::atomic<bool>& stop) {
        slices_ = slices;
        buildOptions_ = buildOptions;
        std::vector<SliceRequest> requests;
        for (std::size_t slice : slices)
            requests.push_back(plan_.slices[slice]);
        showActivity(0);
        return device.run(
            requests,
            [&](const CacheChoice& cache) -> const std::vector<std::uint8_t>& { return caches_.get(cache); },
            [&](std::size_t, std::size_t index, SliceOutcome&& outcome) { take(index, std::move(outcome)); }, &stop);
    }

  private:
    void showActivity(std::size_t index) {
        if (index >= slices_.size()) return activity_.clear();
        const SliceRequest& slice = plan_.slices[slices_[index]];
        activity_.show("simulating " + slice.kernel + " at local " + std::to_string(slice.localSize) + " (" +
                       std::to_string(index + 1) + " of " + std::to_string(slices_.size()) + ")");
    }

    void take(std::size_t index, SliceOutcome&& outcome) {
        const std::size_t sliceIndex = slices_[index];
        const SliceRequest& slice = plan_.slices[sliceIndex];
        const std::size_t run = plan_.runOfSlice[sliceIndex];
        SimulatedRun& state = runs_[run];
        outcome.error = launchErrorWithWorkerOutput(outcome.error, outcome.workerOutput, slice.kernel, file_);
        const SimulatorLog log = readSimulatorLog(outcome.deviceLog, file_, source_);
        if (!log.fatalError.empty()) {
            state.ladder.stopped(buildOptions_, "the simulator stopped: " + log.fatalError,
                                 needsGenericAddressSpace(log.fatalError));
            showActivity(index + 1);
            return;
        }
        RunRecord& record = state.record;
        const bool checks = record.uninitializedChecks;
        record = openRun(plan_, run, 0);
        record.uninitializedChecks = checks;
        state.done = true;
        record.findings = log.findings;
        record.toolFindings = log.toolFindings;
        record.reportLimitReached = log.reportLimitReached;
        record.buildOptionsUsed = buildOptions_;
        if (checks) record.uninitializedIgnored = keepUninitializedIn(record.findings, keptUninitializedSpaces());
        foldSlice(slice, outcome, expected_[plan_.hostRangeOfSlice[sliceIndex]], caches_.get(slice.cache), record);
        showActivity(index + 1);
    }

    const SweepPlan& plan_;
    const std::string& file_;
    const PreludedSource source_;
    HostCaches& caches_;
    const std::vector<std::vector<std::uint32_t>>& expected_;
    ActivityLine& activity_;
    std::vector<SimulatedRun>& runs_;
    std::vector<std::size_t> slices_;
    std::string buildOptions_;
};

// Opens the simulator for kernels with setup's build. A kernel the simulator
// cannot create is left out, its reason in stops, and the rest opened again.
// Returns null when no kernel is left (failure then says none), or when the
// setup fails otherwise (failure says why).
std::unique_ptr<DeviceSweep> openSimulator(SweepSetup setup, std::vector<std::string> kernels,
                                           const SimulatedDevice& simulator,
                                           std::map<std::string, std::string>& stops, SetupReport& failure) {
    for (;;) {
        failure = SetupReport{};
        if (kernels.empty()) return nullptr;
        setup.kernels = kernels;
        simulator.takeWorkerErrors();
        std::unique_ptr<DeviceSweep> device = DeviceSweep::open(setup, failure);
        if (device) return device;
        if (failure.failure != SetupFailure::unknownKernel) return nullptr;
        const std::optional<KernelCreationStop> stop = kernelCreationStop(simulator.takeWorkerErrors());
        const auto kernel = stop ? std::find(kernels.begin(), kernels.end(), stop->kernel) : kernels.end();
        if (kernel == kernels.end()) return nullptr;  // a kernel the program does not have
        stops[stop->kernel] = stop->reason;
        kernels.erase(kernel);
    }
}

}  // namespace

int runSanitize(const CommandLine& options, const std::atomic<bool>& stop) {
    SweepReporters reporters;
    if (!reporters.open(options, reportStream(options))) return kExitUsage;
    SweepResult result;
    result.setting = sweepSetting(options);
    const SweepOptions& sweepOptions = result.setting.sweep;  // read from here on, as the reports read it
    result.setting.simulated = true;
    // Every stop before the first run: one line on standard error, and the report files say the same.
    const auto stopBeforeRuns = [&](const std::string& message, const std::string& buildLog = "") {
        return reporters.stopBeforeRuns(result, SweepStop{message, buildLog});
    };

    const std::vector<SimulatedScenario> simulated = sanitizeScenarios(options);
    const Scenario& asked = simulated.front().scenario;
    if (std::uint64_t{asked.start} + asked.count > (std::uint64_t{1} << 32))
        return stopBeforeRuns("--start/--count: the range " + std::to_string(asked.start) + " + " +
                                  std::to_string(asked.count) + " goes beyond item 4294967295");
    if (asked.count > kSliceItems)
        return stopBeforeRuns("--count: --sanitize simulates at most " + std::to_string(kSliceItems) +
                                  " items per kernel (10 to 25 a second), not " + std::to_string(asked.count));
    if (asked.localSize > kSimulatedMaxWorkGroupSize)
        return stopBeforeRuns("--local: " + std::to_string(asked.localSize) +
                                  " is above the simulated device's largest work-group size, " +
                                  std::to_string(kSimulatedMaxWorkGroupSize));

    SweepSetup setup;
    std::string reason;
    if (!opencl_host::readSourceFile(sweepOptions.source, setup.sourceText, reason))
        return stopBeforeRuns("cannot read " + sweepOptions.source + ": " + reason +
                              missingSourceHint(sweepOptions.source));
    result.setting.sourceHash = sourceKeccak256(setup.sourceText);
    std::string error;
    const std::unique_ptr<SimulatedDevice> simulator = SimulatedDevice::prepare(error);
    if (!simulator) return stopBeforeRuns(error);
    const std::vector<SimulatorBuild> builds = simulatorBuilds(sweepOptions.buildOptions);
    setup.buildOptions = builds.front().options;
    setup.kernels = sweepOptions.kernels;
    setup.timeoutSeconds = options.timeoutSeconds;
    simulator->configure(setup, false);
    result.setting.sweep.selection = setup.selection;
    result.setting.simulatorBuildOptions = builds.front().options;
    const std::string file = fileName(sweepOptions.source);

    // The simulator's compiler defines none of AMD's macros and its runtime
    // none of AMD's functions: the AMD paths run through the prelude, as on
    // the sweep's devices.
    AmdPrelude amd = choosePrelude(sweepOptions.source, setup.sourceText, sweepOptions.buildOptions,
                                   amd_paths::simulatorCheckDevice());
    const std::string userSource = setup.sourceText;
    setup.sourceText = amd.sourceText;

    // The first build, opened for every kernel, gives the kernels' figures
    // (their declared work-group sizes) that the plan needs.
    std::map<std::string, std::string> firstCreationStops;
    SetupReport failure;
    std::unique_ptr<DeviceSweep> device =
        openSimulator(setup, sweepOptions.kernels, *simulator, firstCreationStops, failure);
    if (!device && failure.failure == SetupFailure::buildFailed && amd.preludeLines > 0) {
        amd = withoutPrelude(sweepOptions.source, userSource, sweepOptions.buildOptions, amd_paths::simulatorCheckDevice(),
                             failure.buildLog);
        setup.sourceText = amd.sourceText;
        firstCreationStops.clear();
        device = openSimulator(setup, sweepOptions.kernels, *simulator, firstCreationStops, failure);
    }
    result.amdPaths = amd.paths;
    if (!device && failure.failure != SetupFailure::none)
        return stopBeforeRuns(failure.message, failure.failure == SetupFailure::buildFailed
                                                   ? withUserFileName(failure.buildLog, file)
                                                   : "");
    std::vector<DeviceInfo> devices;
    if (device) devices = device->devices();
    if (devices.empty()) {
        DeviceInfo simulatorInfo;
        simulatorInfo.name = "Oclgrind Simulator";
        simulatorInfo.platformName = "Oclgrind";
        devices.push_back(simulatorInfo);
    }
    // Each kernel's figures from the first build, in the order of the kernels;
    // a kernel it could not create declares nothing.
    std::vector<DeviceInfo> shapedBy = {devices.front()};
    {
        std::vector<KernelFigures> inOrder;
        std::size_t k = 0;
        for (const std::string& kernel : sweepOptions.kernels) {
            const bool created = firstCreationStops.count(kernel) == 0 && k < devices.front().kernels.size();
            inOrder.push_back(created ? devices.front().kernels[k++] : KernelFigures{});
        }
        shapedBy.front().kernels = std::move(inOrder);
    }

    std::vector<Scenario> scenarios;
    for (const SimulatedScenario& one : simulated)
        scenarios.push_back(one.scenario);
    result.devices = devices;
    result.plan = shapePlan(scenarios, sweepOptions.kernels, shapedBy, sweepOptions.repeat);
    if (amd.preludeLines > 0)
        for (PlannedRun& run : result.plan.runs) {
            run.build = BuildVariant::amdPrelude;
            run.macros = amd_paths::targetFacts(amd_paths::amdTargets().front()).name;
        }
    markSubGroupRuns(amd.paths, result.plan);
    planResult(result);
    const SweepPlan& plan = result.plan;
    reporters.begin(result);

    HostCaches caches;
    std::vector<std::vector<std::uint32_t>> expected;
    for (const HostRange& range : plan.hostRanges) {
        const std::vector<std::uint8_t>& cache = caches.get(range.cache);
        expected.emplace_back(std::size_t{range.count} * kItemWords);
        refhash::deriveItemsParallel(cache.data(), range.cache.items, range.start, range.count,
                                     expected.back().data());
    }

    std::vector<SimulatedRun> runs(plan.runs.size());
    for (std::size_t run = 0; run < plan.runs.size(); ++run) {
        runs[run].record.run = run;
        runs[run].record.uninitializedChecks = simulated[plan.runs[run].scenario].uninitializedChecks;
    }
    ActivityLine activity(progressTerminal());
    bool completed = true;
    for (std::size_t b = 0; b < builds.size() && completed; ++b) {
        for (const bool checks : {false, true}) {
            // The runs this build and setting can still run: those no build ran yet, and for an
            // OpenCL 1.2 build only those the build before stopped on the generic address space.
            std::vector<std::size_t> slices;
            std::vector<std::string> kernels;
            for (std::size_t slice = 0; slice < plan.slices.size(); ++slice) {
                const SimulatedRun& state = runs[plan.runOfSlice[slice]];
                if (state.done || state.record.uninitializedChecks != checks) continue;
                // Not reached by the builds before (interrupted), or not a stop this build answers.
                if (b > 0 && !state.ladder.tries(builds[b])) continue;
                slices.push_back(slice);
                const std::string& kernel = plan.slices[slice].kernel;
                if (std::find(kernels.begin(), kernels.end(), kernel) == kernels.end()) kernels.push_back(kernel);
            }
            if (slices.empty()) continue;
            std::map<std::string, std::string> creationStops = b == 0 ? firstCreationStops : std::map<std::string, std::string>{};
            std::vector<std::string> creatable;
            for (const std::string& kernel : kernels)
                if (creationStops.count(kernel) == 0) creatable.push_back(kernel);
            std::unique_ptr<DeviceSweep> opened;
            if (b == 0 && !checks && device) {
                opened = std::move(device);
            } else if (!creatable.empty()) {
                SweepSetup built = setup;
                built.buildOptions = builds[b].options;
                simulator->configure(built, checks);
                opened = openSimulator(built, creatable, *simulator, creationStops, failure);
                if (!opened && failure.failure != SetupFailure::none) {
                    const std::string why = failure.failure == SetupFailure::buildFailed
                                                ? "it does not compile: " +
                                                      firstError(withUserFileName(failure.buildLog, file))
                                                : failure.message;
                    for (const std::string& kernel : creatable)
                        creationStops[kernel] = why;
                }
            }
            std::vector<std::size_t> runnable;
            for (std::size_t slice : slices) {
                SimulatedRun& state = runs[plan.runOfSlice[slice]];
                const auto stopped = creationStops.find(plan.slices[slice].kernel);
                if (stopped == creationStops.end()) {
                    runnable.push_back(slice);
                    continue;
                }
                state.ladder.stopped(builds[b].options, stopped->second, false);
            }
            if (!opened || runnable.empty()) continue;
            SimulatorPass pass(plan, file, {amd.preludeLines, userSource}, caches, expected, activity, runs);
            completed = pass.run(*opened, runnable, builds[b].options, stop) && completed;
            if (!completed) break;
        }
    }
    device.reset();
    activity.clear();

    for (SimulatedRun& state : runs) {
        RunRecord& record = state.record;
        if (!state.done && !state.ladder.stoppedAny()) continue;  // never reached: the sweep was interrupted
        if (!state.done) {
            const bool checks = record.uninitializedChecks;
            record = openRun(plan, record.run, 0);
            record.uninitializedChecks = checks;
            record.notSimulated = state.ladder.notSimulatedText();
        } else if (state.ladder.stoppedAny()) {
            record.rebuildReason = state.ladder.rebuildReason();
            result.plan.runs[record.run].build = BuildVariant::simulatorRebuild;
        }
        result.records.push_back(std::move(record));
    }
    result.cutShort = !completed;
    // A SIGINT at any moment before the final line, during the last launch
    // too, stops the run: the user (or a script's loop) asked to stop.
    result.interrupted = result.cutShort || stop.load();
    result.host.derivePath = refhash::derivePathName(refhash::activeDerivePath());
    std::uint64_t items = 0;
    for (const HostRange& range : plan.hostRanges)
        items += range.count;
    result.host.referenceItems = items;
    result.host.derivedItems = items;
    settleResult(result);
    for (RunRecord& record : result.records) {
        if (record.verdict == Verdict::fail)
            record.rerunCommand = shellCommand(resanitizeWords(options, plan.runs[record.run].kernel));
        reporters.runFinished(result, record);
    }
    int status = exitStatusOf(result.verdict);
    // --strict: a PASS that left AMD lines unrun is not good enough.
    if (options.strict && status == kExitPass && result.amdPaths.linesNotRunHere() > 0) status = kExitFail;
    return reporters.end(result, status);
}

}  // namespace kernelsweep
