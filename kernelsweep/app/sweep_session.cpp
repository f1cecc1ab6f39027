#include "kernelsweep/app/sweep_session.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "cachegen/epoch_cache.h"
#include "cachegen/generated_cache.h"
#include "kernelsweep/amd_paths/amd_targets.h"
#include "kernelsweep/amd_paths/prelude.h"
#include "kernelsweep/app/amd_paths_step.h"
#include "kernelsweep/app/pass_speeds.h"
#include "kernelsweep/app/sweep_reporters.h"
#include "kernelsweep/check/hint_confirmation.h"
#include "kernelsweep/check/run_fold.h"
#include "kernelsweep/check/speed_stats.h"
#include "kernelsweep/check/sweep_hints.h"
#include "kernelsweep/check/sweep_pace.h"
#include "kernelsweep/check/sweep_result.h"
#include "kernelsweep/check/verdict.h"
#include "kernelsweep/device/device_sweep.h"
#include "kernelsweep/format/shell_words.h"
#include "kernelsweep/plan/rerun_command.h"
#include "kernelsweep/plan/fit_plan.h"
#include "kernelsweep/plan/run_plan.h"
#include "kernelsweep/reference/host_caches.h"
#include "kernelsweep/reference/reference_feed.h"
#include "kernelsweep/reference/reference_listing.h"
#include "kernelsweep/report/document_format.h"
#include "kernelsweep/report/progress_meter.h"
#include "opencl_host/build_log_names.h"
#include "opencl_host/diagnostics.h"
#include "opencl_host/source_file.h"
#include "refhash/derive_items.h"
#include "refhash/parallel_derive.h"

namespace kernelsweep {
namespace {

// Whether the build options ask for OpenCL C 2.0 or later (the last -cl-std
// counts, as the compiler reads them; without one a program is OpenCL C 1.2).
bool buildsOpenclC2(const std::string& buildOptions) {
    const std::string option = "-cl-std=CL";
    const std::size_t at = buildOptions.rfind(option);
    if (at == std::string::npos || at + option.size() >= buildOptions.size()) return false;
    return buildOptions[at + option.size()] >= '2';
}

// How often each host range is handed out: once per slice over it and device.
std::vector<std::size_t> hostRangeTakers(const SweepPlan& plan, std::size_t devices) {
    std::vector<std::size_t> takers(plan.hostRanges.size(), 0);
    for (std::size_t range : plan.hostRangeOfSlice)
        takers[range] += devices;
    return takers;
}

// The sweep's state while the runs come back.
class Sweep {
  public:
    Sweep(const CommandLine& options, SweepResult& result, HostCaches& caches, ReferenceFeed& feed,
          SweepReporters& reporters, ProgressMeter& meter)
        : options_(options),
          result_(result),
          plan_(result.plan),
          caches_(caches),
          feed_(feed),
          reporters_(reporters),
          meter_(meter) {}

    // One slice back from one device.
    void take(std::size_t slot, std::size_t sliceIndex, SliceOutcome&& outcome) {
        const SliceRequest& slice = plan_.slices[sliceIndex];
        const std::size_t plannedRun = plan_.runOfSlice[sliceIndex];
        auto found = open_.find({slot, plannedRun});
        if (found == open_.end()) found = open_.emplace(std::make_pair(slot, plannedRun), openRun(plan_, plannedRun, slot)).first;
        RunRecord& record = found->second;
        const ReferenceItems expected = feed_.acquire(plan_.hostRangeOfSlice[sliceIndex]);
        // The kernel's pace on this device, for estimating its next long launch.
        const double kernelSeconds = outcome.kernelSeconds();
        if (outcome.error.empty() && kernelSeconds > 0) {
            std::uint64_t items = 0;
            for (std::uint32_t launched : outcome.launchItems)
                items += launched;
            paces_[{slot, slice.kernel}] = static_cast<double>(items) / kernelSeconds;
        }
        foldSlice(slice, outcome, *expected, caches_.get(slice.cache), record);
        if (slot < inFlight_.size()) inFlight_[slot].running = false;
        meter_.sliceBack(slot, slice.count);
        if (record.slicesDone == plan_.runs[plannedRun].sliceCount) finish(slot, plannedRun);
    }

    // A device's slice moved on: the display counts its finished launches and
    // estimates the launch under way from the kernel's pace on the device,
    // measured in this slice's launches that finished, else in its last slice.
    void progress(std::size_t slot, std::size_t sliceIndex, const SliceProgress& progress) {
        if (slot >= inFlight_.size()) inFlight_.resize(slot + 1);
        InFlight& flight = inFlight_[slot];
        flight.running = true;
        flight.slice = sliceIndex;
        flight.progress = progress;
        const auto known = paces_.find({slot, plan_.slices[sliceIndex].kernel});
        flight.pace = known == paces_.end() ? 0 : known->second;
        if (progress.itemsDone > 0 && progress.secondsDone > 0)
            flight.pace = static_cast<double>(progress.itemsDone) / progress.secondsDone;
        meter_.underway(slot, progress, flight.pace);
    }

    // After the first SIGINT, one line per device on what the sweep still
    // waits for and how long that may take.
    void sayWhatIsAwaited() {
        const auto now = ProgressMeter::Clock::now();
        for (std::size_t slot = 0; slot < inFlight_.size(); ++slot) {
            const InFlight& flight = inFlight_[slot];
            if (!flight.running || slot >= result_.devices.size()) continue;
            const SliceRequest& slice = plan_.slices[flight.slice];
            const PlannedRun& run = plan_.runs[plan_.runOfSlice[flight.slice]];
            std::string name = run.kernel + " " + plan_.scenarios[run.scenario].name;
            if (result_.setting.sweep.repeat >= 2)
                name += " pass " + std::to_string(run.pass + 1) + "/" + std::to_string(result_.setting.sweep.repeat);
            const std::uint64_t estimated = meter_.estimatedInLaunch(slot, now);
            const std::uint64_t done = std::min<std::uint64_t>(slice.count, flight.progress.itemsDone + estimated);
            const std::uint64_t left = slice.count - done;
            const bool estimating = flight.pace > 0 && flight.progress.launchItems > 0;
            const std::optional<double> seconds =
                flight.pace > 0 ? std::optional<double>(static_cast<double>(left) / flight.pace) : std::nullopt;
            meter_.clear();
            // In one write, so that a second SIGINT's notice cannot land inside the line.
            const std::string line = "kernelsweep: " +
                                     waitingText(result_.devices[slot].index, name, left, estimating, seconds,
                                                 meter_.launchSeconds(slot, now)) +
                                     "\n";
            std::fflush(stdout);
            std::fputs(line.c_str(), stderr);
        }
    }

    // Runs checked in part when the sweep stopped early, reported as interrupted.
    void closeUnfinished() {
        while (!open_.empty()) {
            open_.begin()->second.interrupted = true;
            finish(open_.begin()->first.first, open_.begin()->first.second);
        }
    }

    // The hints, reported after the runs: a failed run whose read-back has a
    // shape is first repeated alone on a fresh worker (once per device, kernel
    // and scenario, whatever the pass), and only shapes the repeat shows again
    // are named.
    void settleHints(const std::function<SweepDevices&(const PlannedRun&)>& devicesOf, const CacheSource& caches,
                     const std::atomic<bool>& stop) {
        std::vector<RunRecord>& done = result_.records;
        std::vector<RunEvidence> evidence;
        for (const RunRecord& record : done) {
            RunEvidence run;
            run.digest = digestOf(record);
            run.candidates = record.candidateHints;
            evidence.push_back(run);
        }
        std::map<std::tuple<std::size_t, std::string, std::size_t, std::string>, IsolatedRepeat> repeats;
        for (std::size_t i = 0; i < done.size(); ++i) {
            const RunRecord& record = done[i];
            const PlannedRun& run = plan_.runs[record.run];
            const auto key = std::make_tuple(record.deviceSlot, run.kernel, run.scenario, run.macros);
            if (record.interrupted || !worthRepeating(evidence[i])) continue;
            auto found = repeats.find(key);
            if (found == repeats.end()) {
                if (stop.load()) continue;
                found = repeats.emplace(key, repeatAlone(devicesOf(run), caches, record, stop)).first;
            }
            evidence[i].repeat = found->second;
        }
        std::vector<std::vector<Hint>> confirmed = confirmHints(evidence);
        addSubGroupSizeHints(confirmed);
        for (std::size_t i = 0; i < done.size(); ++i) {
            done[i].hints = confirmed[i];
            for (const Hint& hint : confirmed[i]) {
                meter_.clear();
                reporters_.hint(result_, done[i], hint);
            }
        }
    }

    // A run with emulated sub-groups of one size that fails where the same
    // kernel, scenario and device pass with the other size: the hint names both.
    void addSubGroupSizeHints(std::vector<std::vector<Hint>>& hints) const {
        const std::vector<RunRecord>& done = result_.records;
        for (std::size_t i = 0; i < done.size(); ++i) {
            const PlannedRun& run = plan_.runs[done[i].run];
            if (done[i].verdict != Verdict::fail || run.subGroupSize == 0) continue;
            for (const RunRecord& other : done) {
                const PlannedRun& passed = plan_.runs[other.run];
                if (other.verdict != Verdict::pass || other.deviceSlot != done[i].deviceSlot ||
                    passed.kernel != run.kernel || passed.scenario != run.scenario || passed.subGroupSize == 0 ||
                    passed.subGroupSize == run.subGroupSize)
                    continue;
                const std::string good = std::to_string(passed.subGroupSize), bad = std::to_string(run.subGroupSize);
                hints[i].push_back({HintKind::subGroupSizeAssumed, "fails with sub-groups of " + bad +
                                                                       ", passes with " + good +
                                                                       ": sub-group size taken as " + good + "?"});
                break;
            }
        }
    }

    // Runs whose launch the plan refuses (a kernel whose declared work-group
    // size forbids a scenario's exact launch): failed on every device before
    // any slice is sent.
    void refuseUnlaunchable() {
        for (std::size_t run = 0; run < plan_.runs.size(); ++run) {
            const PlannedRun& planned = plan_.runs[run];
            if (planned.local.refusal.empty()) continue;
            const std::size_t k = planned.kernelIndex;
            for (std::size_t slot = 0; slot < result_.devices.size(); ++slot) {
                RunRecord record = openRun(plan_, run, slot);
                record.error = planned.local.refusal;
                const std::vector<KernelFigures>& figures = result_.devices[slot].kernels;
                if (k < figures.size()) record.kernelFigures = figures[k];
                open_.emplace(std::make_pair(slot, run), std::move(record));
                finish(slot, run);
            }
        }
    }

    // Runs with some slices still to come back.
    std::size_t unfinishedRuns() const { return open_.size(); }

  private:
    RunDigest digestOf(const RunRecord& record) const {
        RunDigest digest;
        digest.device = static_cast<unsigned>(record.deviceSlot);
        digest.kernel = plan_.runs[record.run].kernel;
        digest.cache = plan_.scenarios[plan_.runs[record.run].scenario].cache;
        digest.failedToRun = !record.error.empty();
        digest.checked = record.tally.checked;
        digest.matching = record.tally.matching;
        digest.unwritten = record.tally.unwritten;
        return digest;
    }

    // The run's slices again, alone on a fresh worker of its device.
    IsolatedRepeat repeatAlone(SweepDevices& devices, const CacheSource& caches, const RunRecord& record,
                               const std::atomic<bool>& stop) {
        std::vector<SliceRequest> slices;
        for (std::size_t i = 0; i < plan_.slices.size(); ++i)
            if (plan_.runOfSlice[i] == record.run) slices.push_back(plan_.slices[i]);
        RunRecord again = openRun(plan_, record.run, record.deviceSlot);
        bool failedToRun = false, crashed = false;
        const bool finished = devices.runAlone(
            record.deviceSlot, slices, caches,
            [&](std::size_t, std::size_t k, SliceOutcome&& outcome) {
                const SliceRequest& slice = slices[k];
                const std::vector<std::uint8_t>& cache = caches_.get(slice.cache);
                std::vector<std::uint32_t> expected;
                if (outcome.error.empty()) {
                    expected.resize(std::size_t{slice.count} * kItemWords);
                    refhash::deriveItemsParallel(cache.data(), slice.cache.items, slice.start, slice.count,
                                                 expected.data());
                }
                if (foldSlice(slice, outcome, expected, cache, again)) return;
                failedToRun = true;
                crashed = crashed || outcome.failure == SliceFailure::crashed;
            },
            &stop);
        IsolatedRepeat repeat;
        repeat.produced = finished && !failedToRun;
        repeat.crashed = crashed;
        repeat.passed = again.tally.passed();
        const RunDigest digest = digestOf(again);
        repeat.everyItemWrong = digest.checked > 0 && digest.matching == 0 && digest.unwritten == 0;
        for (const Hint& hint : again.candidateHints)
            repeat.shapes.push_back(hint.kind);
        return repeat;
    }

    void finish(std::size_t slot, std::size_t plannedRun) {
        auto found = open_.find({slot, plannedRun});
        found->second.verdict = runVerdict(found->second);
        result_.records.push_back(std::move(found->second));
        open_.erase(found);
        RunRecord& record = result_.records.back();
        if (record.verdict == Verdict::fail) {
            const PlannedRun& run = plan_.runs[plannedRun];
            record.rerunCommand = shellCommand(
                rerunWords(options_, run.kernel, result_.devices[slot].index, plan_.scenarios[run.scenario].name));
        }
        meter_.clear();
        reporters_.runFinished(result_, record);
    }

    const CommandLine& options_;
    SweepResult& result_;
    const SweepPlan& plan_;
    HostCaches& caches_;
    ReferenceFeed& feed_;
    SweepReporters& reporters_;
    ProgressMeter& meter_;
    std::map<std::pair<std::size_t, std::size_t>, RunRecord> open_;  // (device slot, run) -> slices so far

    // A device's slice in progress, as its last progress message told.
    struct InFlight {
        bool running = false;
        std::size_t slice = 0;
        SliceProgress progress;
        double pace = 0;  // items/s of its kernel on the device; 0: none measured yet
    };
    std::vector<InFlight> inFlight_;                                // by device slot
    std::map<std::pair<std::size_t, std::string>, double> paces_;  // (device slot, kernel) -> items/s
};

}  // namespace

std::string missingSourceHint(const std::string& source) {
    if (::access(source.c_str(), F_OK) == 0 || errno != ENOENT) return "";
    std::string folder = source.find('/') == std::string::npos ? "the current folder" : "its folder";
    if (source.find('/') == std::string::npos) {
        char here[4096];
        if (::getcwd(here, sizeof here) != nullptr) folder += std::string(" ") + here;
    }
    return " (looked for in " + folder + "; -s FILE names another source)";
}

int runSweep(const CommandLine& options, const std::atomic<bool>& stop, const SweepEnvironment& environment) {
    SweepReporters reporters;
    if (!reporters.open(options, environment.report ? environment.report : reportStream(options),
                        environment.reporters))
        return kExitUsage;
    SweepResult result;
    result.setting = sweepSetting(options);
    const SweepOptions& sweepOptions = result.setting.sweep;  // read from here on, as the reports read it
    // Every stop before the first run: one line on standard error, and the report files say the same.
    const auto stopBeforeRuns = [&](const std::string& message, const std::string& buildLog = "") {
        return reporters.stopBeforeRuns(result, SweepStop{message, buildLog});
    };

    SweepSetup setup;
    std::string reason;
    if (!opencl_host::readSourceFile(sweepOptions.source, setup.sourceText, reason))
        return stopBeforeRuns("cannot read " + sweepOptions.source + ": " + reason +
                              missingSourceHint(sweepOptions.source));
    result.setting.sourceHash = sourceKeccak256(setup.sourceText);
    setup.buildOptions = sweepOptions.buildOptions;
    setup.kernels = sweepOptions.kernels;
    setup.selection = sweepOptions.selection;
    setup.timeoutSeconds = options.timeoutSeconds;
    std::vector<Scenario> scenarios = planScenarios(options);
    for (const Scenario& scenario : scenarios)
        setup.largestCacheBytes = std::max(setup.largestCacheBytes, cacheBytes(scenario.cache));

    SetupReport failure;
    const DeviceOpener openDevices =
        environment.openDevices ? environment.openDevices
                                : DeviceOpener([](const SweepSetup& chosen, SetupReport& report) {
                                      return std::unique_ptr<SweepDevices>(DeviceSweep::open(chosen, report));
                                  });
    std::unique_ptr<SweepDevices> devices = openDevices(setup, failure);
    if (!devices && failure.failure == SetupFailure::buildFailed) {
        // A source that builds only with the sub-group emulation (calls outside
        // any #ifdef), on a check device taken to be PoCL's until one opens.
        const AmdPrelude tried =
            choosePrelude(sweepOptions.source, setup.sourceText, setup.buildOptions, amd_paths::portableCheckDevice());
        if (tried.paths.features & amd_paths::kSubGroups) {
            SweepSetup withPrelude = setup;
            withPrelude.sourceText = tried.sourceText;
            SetupReport again;
            devices = openDevices(withPrelude, again);
        }
    }
    if (!devices)
        return stopBeforeRuns(failure.message, failure.failure == SetupFailure::buildFailed && !failure.buildLog.empty()
                                                   ? opencl_host::withSourceName(failure.buildLog, sweepOptions.source)
                                                   : "");
    // The lines only AMD's targets compile: run here through the prelude where it
    // can, named where it cannot.
    std::unique_ptr<SweepDevices> secondDevices;  // the second AMD macro set's, for the kernels it changes
    if (!prepareAmdPaths(options, setup, openDevices, devices, secondDevices, result.amdPaths, failure))
        return stopBeforeRuns(failure.message, failure.failure == SetupFailure::buildFailed && !failure.buildLog.empty()
                                                   ? opencl_host::withSourceName(failure.buildLog, sweepOptions.source)
                                                   : "");
    result.devices = devices->devices();

    PlanLimits limits;
    limits.devices = result.devices;
    limits.choice = scenarioChoice(options);
    limits.localAsked = options.localSize;
    limits.repeat = sweepOptions.repeat;
    limits.build = result.amdPaths.features > 0 ? BuildVariant::amdPrelude : BuildVariant::plain;
    limits.openclC2 = buildsOpenclC2(sweepOptions.buildOptions);
    if (result.amdPaths.features > 0) limits.macros = amd_paths::targetFacts(amd_paths::amdTargets().front()).name;
    if (secondDevices) {
        limits.secondMacros = amd_paths::targetFacts(amd_paths::amdTargets()[1]).name;
        limits.secondKernels = result.amdPaths.secondTargetKernels;
    }
    FittedPlan fitted = fitPlan(std::move(scenarios), sweepOptions.kernels, limits);
    if (!fitted.error.empty()) return stopBeforeRuns(fitted.error);
    result.plan = std::move(fitted.plan);
    markSubGroupRuns(result.amdPaths, result.plan);
    result.notes = fitted.notes;
    planResult(result);
    const SweepPlan& plan = result.plan;
    reporters.begin(result);

    HostCaches caches;
    ReferenceFeed feed(plan.hostRanges, hostRangeTakers(plan, result.devices.size()), caches);
    ProgressMeter meter(progressTerminal(), plannedItems(plan) * result.devices.size());
    Sweep sweep(options, result, caches, feed, reporters, meter);

    // A device waits for the host's Cache too: the first slice over a Cache is
    // sent once the host has made it (an epoch's takes about 0.4 s).
    double cacheWait = 0;
    const auto hostCache = [&](const CacheChoice& cache) -> const std::vector<std::uint8_t>& {
        const auto began = std::chrono::steady_clock::now();
        const std::vector<std::uint8_t>& bytes = caches.get(cache);
        cacheWait += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        return bytes;
    };
    sweep.refuseUnlaunchable();
    bool awaitedSaid = false;
    // The second macro set's slices come last (fitPlan puts them there) and run
    // on the devices built with its prelude.
    const auto devicesOf = [&](const PlannedRun& run) -> SweepDevices& {
        const bool second = secondDevices && !limits.secondMacros.empty() && run.macros == limits.secondMacros;
        return second ? *secondDevices : *devices;
    };
    std::size_t split = 0;
    while (split < plan.slices.size() && &devicesOf(plan.runs[plan.runOfSlice[split]]) == devices.get())
        ++split;
    const auto runSlices = [&](SweepDevices& on, std::size_t from, std::size_t to) {
        if (from == to) return true;
        const bool all = from == 0 && to == plan.slices.size();
        const std::vector<SliceRequest> part =
            all ? std::vector<SliceRequest>{}
                : std::vector<SliceRequest>(plan.slices.begin() + from, plan.slices.begin() + to);
        return on.run(
            all ? plan.slices : part, hostCache,
            [&](std::size_t slot, std::size_t sliceIndex, SliceOutcome&& outcome) {
                sweep.take(slot, from + sliceIndex, std::move(outcome));
            },
            &stop,
            [&] {
                if (stop.load() && !awaitedSaid && !(environment.quit && environment.quit->load())) {
                    awaitedSaid = true;
                    sweep.sayWhatIsAwaited();
                }
                meter.tick();
            },
            [&](std::size_t slot, std::size_t sliceIndex, const SliceProgress& progress) {
                sweep.progress(slot, from + sliceIndex, progress);
            },
            environment.quit);
    };
    bool completed = runSlices(*devices, 0, split);
    if (split < plan.slices.size())
        completed = completed && !stop.load() && runSlices(*secondDevices, split, plan.slices.size());
    const FeedWaits waits = feed.waits();
    result.cutShort = !completed || sweep.unfinishedRuns() > 0;
    sweep.closeUnfinished();
    sweep.settleHints(devicesOf, hostCache, stop);
    meter.clear();

    if (sweepOptions.repeat >= 2) {
        // The kernels' speeds compare the runs every kernel made, on the first
        // devices: the second macro set's runs check a few kernels once more.
        std::vector<RunRecord> timed;
        for (const RunRecord& record : result.records)
            if (&devicesOf(plan.runs[record.run]) == devices.get()) timed.push_back(record);
        result.speed = summarizeSpeed(passSpeeds(timed, plan, result.devices), sweepOptions.kernels);
    }
    result.pace.devicesWaited = waits.consumersWaited;
    result.pace.cacheWaited = cacheWait;
    result.pace.hostWaited = waits.producerWaited;
    result.pace.hostItems = feed.itemsDerived();
    result.pace.hostSeconds = feed.secondsDeriving();
    result.pace.hostCores = std::max(1u, std::thread::hardware_concurrency());
    result.pace.devices = deviceWork(result.records, result.devices.size());
    result.host.derivePath = refhash::derivePathName(refhash::activeDerivePath());
    result.host.referenceItems = feed.distinctItemsDerived();
    result.host.derivedItems = feed.itemsDerived();
    result.host.referenceSeconds = feed.secondsDeriving();
    // A SIGINT at any moment before the final line, during the last launch
    // too, stops the sweep: the user (or a script's loop) asked to stop.
    result.interrupted = result.cutShort || stop.load();
    settleResult(result);
    int status = exitStatusOf(result.verdict);
    // --strict: a PASS that left AMD lines unrun is not good enough.
    if (options.strict && status == kExitPass && result.amdPaths.linesNotRunHere() > 0) status = kExitFail;
    return reporters.end(result, status);
}

int runReference(const CommandLine& options) {
    CacheChoice cache{std::nullopt, options.cacheItems.value_or(cachegen::kGeneratedCacheItems)};
    if (options.epoch) cache = CacheChoice{options.epoch, cachegen::epochCacheItems(*options.epoch)};
    std::vector<std::uint8_t> blocks;
    fillHostCache(cache, blocks);
    std::string reason;
    if (!writeReferenceLines(stdout, blocks, cache.items, options.start.value_or(0),
                             options.count.value_or(kDefaultReferenceCount), reason)) {
        opencl_host::diagnose("cannot write the items: %s", reason.c_str());
        return kExitUsage;
    }
    return kExitPass;
}

}  // namespace kernelsweep
