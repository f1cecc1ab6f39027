#include "kernelsweep/app/sweep_session.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "cachegen/epoch_cache.h"
#include "cachegen/generated_cache.h"
#include "kernelsweep/app/pass_speeds.h"
#include "kernelsweep/app/sweep_outputs.h"
#include "kernelsweep/check/hint_confirmation.h"
#include "kernelsweep/check/slice_check.h"
#include "kernelsweep/check/speed_stats.h"
#include "kernelsweep/check/sweep_hints.h"
#include "kernelsweep/check/sweep_pace.h"
#include "kernelsweep/check/verdict.h"
#include "kernelsweep/device/device_sweep.h"
#include "kernelsweep/format/shell_words.h"
#include "kernelsweep/plan/rerun_command.h"
#include "kernelsweep/plan/run_plan.h"
#include "kernelsweep/reference/host_caches.h"
#include "kernelsweep/reference/reference_feed.h"
#include "kernelsweep/reference/reference_listing.h"
#include "kernelsweep/report/json_report.h"
#include "kernelsweep/report/output_files.h"
#include "kernelsweep/report/progress_meter.h"
#include "kernelsweep/report/speed_report.h"
#include "kernelsweep/report/text_report.h"
#include "opencl_host/build_log_names.h"
#include "opencl_host/diagnostics.h"
#include "opencl_host/source_file.h"
#include "refhash/derive_items.h"
#include "refhash/parallel_derive.h"

namespace kernelsweep {
namespace {

// Writes text to out; remembers nothing: a failed write shows in ferror(out) at the end.
void emit(std::FILE* out, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out);
}

std::string hostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "";
    return name;
}

// How the scenarios were chosen: the whole battery, battery scenarios by name, or one range.
enum class ScenarioChoice { battery, named, range };

ScenarioChoice scenarioChoice(const CommandLine& options) {
    if (!runsBattery(options)) return ScenarioChoice::range;
    return options.scenarios.empty() ? ScenarioChoice::battery : ScenarioChoice::named;
}

// Checks every scenario against every device's limits. A battery scenario whose
// Cache a device cannot hold is left out (with a note), one whose local size is
// a ceiling comes down to the smallest device's largest work-group; a Cache the
// command line chose (by its range options or a scenario's name), or a
// work-group too large, stops the sweep. Returns false with the one-line
// reason in error.
bool fitScenarios(std::vector<Scenario>& scenarios, const std::vector<DeviceInfo>& devices, ScenarioChoice choice,
                  std::string& notes, std::string& error) {
    for (const DeviceInfo& device : devices) {
        for (Scenario& scenario : scenarios) {
            if (device.maxWorkGroupSize == 0 || scenario.localSize <= device.maxWorkGroupSize) continue;
            if (scenario.localUpToLimit) {
                scenario.localSize = static_cast<std::uint32_t>(device.maxWorkGroupSize);
                continue;
            }
            error = "--local: " + std::to_string(scenario.localSize) +
                    " is above the largest work-group size of device " + std::to_string(device.index) + " (\"" +
                    device.name + "\"), " + std::to_string(device.maxWorkGroupSize);
            return false;
        }
    }
    std::vector<Scenario> kept;
    for (const Scenario& scenario : scenarios) {
        const DeviceInfo* tooSmall = nullptr;
        for (const DeviceInfo& device : devices)
            if (cacheBytes(scenario.cache) > device.maxAllocBytes) tooSmall = &device;
        if (tooSmall == nullptr) {
            kept.push_back(scenario);
            continue;
        }
        const std::string sizes = "the " + describeCache(scenario.cache) + " takes " +
                                  std::to_string(cacheBytes(scenario.cache)) + " bytes, more than device " +
                                  std::to_string(tooSmall->index) + "'s largest allocation of " +
                                  std::to_string(tooSmall->maxAllocBytes) + " bytes";
        if (choice == ScenarioChoice::named) {
            error = "--scenario " + scenario.name + ": " + sizes;
            return false;
        }
        if (choice == ScenarioChoice::range) {
            error = std::string(scenario.cache.epoch ? "--epoch" : "--cache-items") + ": " + sizes;
            return false;
        }
        notes += "note: scenario " + scenario.name + " left out: " + sizes + "\n";
    }
    scenarios = kept;
    return true;
}

// How often each host range is handed out: once per slice over it and device.
std::vector<std::size_t> hostRangeTakers(const SweepPlan& plan, std::size_t devices) {
    std::vector<std::size_t> takers(plan.hostRanges.size(), 0);
    for (std::size_t range : plan.hostRangeOfSlice)
        takers[range] += devices;
    return takers;
}

// An explicit --local that a kernel's reqd_work_group_size forbids: the device
// would refuse every launch. Returns false with the one-line reason in error.
bool localFitsDeclaredSizes(const CommandLine& options, const std::vector<DeviceInfo>& devices, std::string& error) {
    if (!options.localSize || devices.empty()) return true;
    const std::vector<KernelFacts>& facts = devices.front().kernels;
    for (std::size_t k = 0; k < options.kernels.size() && k < facts.size(); ++k) {
        const std::uint64_t declared = facts[k].requiredWorkGroupSize;
        if (declared == 0 || declared == *options.localSize) continue;
        error = "--local: " + std::to_string(*options.localSize) + " is refused: kernel \"" + options.kernels[k] +
                "\" declares reqd_work_group_size(" + std::to_string(declared) + ") and runs only in work-groups of " +
                std::to_string(declared);
        return false;
    }
    return true;
}

// Each kernel's local size per scenario: its declared size when it has one, and
// for a scenario whose local size is a ceiling, no more than the kernel allows
// on every device.
LocalSizeRule localSizeRule(const std::vector<std::string>& kernels, const std::vector<DeviceInfo>& devices) {
    return [&kernels, &devices](const Scenario& scenario, const std::string& kernel) {
        const std::size_t k =
            static_cast<std::size_t>(std::find(kernels.begin(), kernels.end(), kernel) - kernels.begin());
        std::uint64_t declared = 0, limit = 0;
        for (const DeviceInfo& device : devices) {
            if (k >= device.kernels.size()) continue;
            declared = std::max(declared, device.kernels[k].requiredWorkGroupSize);
            const std::uint64_t most = device.kernels[k].maxWorkGroupSize;
            if (most > 0) limit = limit == 0 ? most : std::min(limit, most);
        }
        return localSizeFor(scenario, declared, limit);
    };
}

// The sweep's state while the runs come back.
class Sweep {
  public:
    Sweep(const CommandLine& options, const SweepPlan& plan, const std::vector<DeviceInfo>& devices,
          HostCaches& caches, ReferenceFeed& feed, std::FILE* report, ProgressMeter& meter)
        : options_(options),
          plan_(plan),
          devices_(devices),
          caches_(caches),
          feed_(feed),
          report_(report),
          meter_(meter) {}

    // One slice back from one device.
    void take(std::size_t slot, std::size_t sliceIndex, SliceOutcome&& outcome) {
        const SliceRequest& slice = plan_.slices[sliceIndex];
        const std::size_t plannedRun = plan_.runOfSlice[sliceIndex];
        RunRecord& record = open_[{slot, plannedRun}];
        if (record.slicesDone == 0) {
            const Scenario& scenario = plan_.scenarios[plan_.runs[plannedRun].scenario];
            record.shape = FailureShape(scenario.start, scenario.count, plan_.runs[plannedRun].local.size);
        }
        record.run = plannedRun;
        record.deviceSlot = slot;
        ++record.slicesDone;
        const ReferenceItems expected = feed_.acquire(plan_.hostRangeOfSlice[sliceIndex]);
        // A failed slice carries the kernel's figures too, so that a run refused
        // before any launch still tells which limits were unknown.
        record.facts = outcome.facts;

        if (!outcome.error.empty()) {
            if (record.error.empty()) record.error = outcome.error;
        } else if (outcome.words.size() != std::size_t{slice.count} * kItemWords) {
            if (record.error.empty())
                record.error = "read back " + std::to_string(outcome.words.size()) + " Words instead of " +
                               std::to_string(std::size_t{slice.count} * kItemWords);
        } else {
            checkSlice(slice, outcome, *expected, caches_.get(slice.cache), record);
        }

        meter_.advance(slice.count);
        if (record.slicesDone == plan_.runs[plannedRun].sliceCount) finish(slot, plannedRun);
    }

    // Runs checked in part when the sweep stopped early, reported as interrupted.
    void closeUnfinished() {
        while (!open_.empty()) {
            open_.begin()->second.interrupted = true;
            finish(open_.begin()->first.first, open_.begin()->first.second);
        }
    }

    // The hints, printed after the runs: a failed run whose read-back has a
    // shape is first repeated alone on a fresh worker (once per device, kernel
    // and scenario, whatever the pass), and only shapes the repeat shows again
    // are named.
    void settleHints(DeviceSweep& devices, const CacheSource& caches, const std::atomic<bool>& stop) {
        std::vector<RunEvidence> evidence;
        for (const RunRecord& record : done_) {
            RunEvidence run;
            run.digest = digestOf(record);
            run.candidates = record.candidateHints;
            evidence.push_back(run);
        }
        std::map<std::tuple<std::size_t, std::string, std::size_t>, IsolatedRepeat> repeats;
        for (std::size_t i = 0; i < done_.size(); ++i) {
            const RunRecord& record = done_[i];
            const PlannedRun& run = plan_.runs[record.run];
            const auto key = std::make_tuple(record.deviceSlot, run.kernel, run.scenario);
            if (record.interrupted || !worthRepeating(evidence[i])) continue;
            auto found = repeats.find(key);
            if (found == repeats.end()) {
                if (stop.load()) continue;
                found = repeats.emplace(key, repeatAlone(devices, caches, record, stop)).first;
            }
            evidence[i].repeat = found->second;
        }
        const std::vector<std::vector<Hint>> confirmed = confirmHints(evidence);
        for (std::size_t i = 0; i < done_.size(); ++i) {
            done_[i].hints = confirmed[i];
            for (const Hint& hint : confirmed[i]) {
                meter_.clear();
                emit(report_, lateHintLine(done_[i], plan_, devices_[done_[i].deviceSlot], hint));
            }
        }
    }

    const std::vector<RunRecord>& records() const { return done_; }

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
    IsolatedRepeat repeatAlone(DeviceSweep& devices, const CacheSource& caches, const RunRecord& record,
                               const std::atomic<bool>& stop) {
        std::vector<SliceRequest> slices;
        for (std::size_t i = 0; i < plan_.slices.size(); ++i)
            if (plan_.runOfSlice[i] == record.run) slices.push_back(plan_.slices[i]);
        RunRecord again;
        again.run = record.run;
        again.deviceSlot = record.deviceSlot;
        const Scenario& scenario = plan_.scenarios[plan_.runs[record.run].scenario];
        again.shape = FailureShape(scenario.start, scenario.count, plan_.runs[record.run].local.size);
        bool failedToRun = false, crashed = false;
        const bool finished = devices.runAlone(
            record.deviceSlot, slices, caches,
            [&](std::size_t, std::size_t k, SliceOutcome&& outcome) {
                const SliceRequest& slice = slices[k];
                if (!outcome.error.empty() || outcome.words.size() != std::size_t{slice.count} * kItemWords) {
                    failedToRun = true;
                    crashed = crashed || outcome.error.rfind("killed by signal", 0) == 0;
                    return;
                }
                const std::vector<std::uint8_t>& cache = caches_.get(slice.cache);
                std::vector<std::uint32_t> expected(std::size_t{slice.count} * kItemWords);
                refhash::deriveItemsParallel(cache.data(), slice.cache.items, slice.start, slice.count,
                                             expected.data());
                checkSlice(slice, outcome, expected, cache, again);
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
        done_.push_back(std::move(found->second));
        open_.erase(found);
        RunRecord& record = done_.back();
        if (runVerdict(record) == Verdict::fail) {
            const PlannedRun& run = plan_.runs[plannedRun];
            record.rerunCommand = shellCommand(
                rerunWords(options_, run.kernel, devices_[slot].index, plan_.scenarios[run.scenario].name));
        }
        meter_.clear();
        emit(report_, runLines(record, plan_, devices_[slot], options_.repeat));
        std::fflush(report_);
    }

    const CommandLine& options_;
    const SweepPlan& plan_;
    const std::vector<DeviceInfo>& devices_;
    HostCaches& caches_;
    ReferenceFeed& feed_;
    std::FILE* report_;
    ProgressMeter& meter_;
    std::map<std::pair<std::size_t, std::size_t>, RunRecord> open_;  // (device slot, run) -> slices so far
    std::vector<RunRecord> done_;                                    // in the order they finished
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

int runSweep(const CommandLine& options, const std::atomic<bool>& stop) {
    std::FILE* report = reportStream(options);
    SweepOutputs outputs;
    if (!outputs.open(options)) return kExitUsage;
    SweepFacts facts = settingFacts(options);
    // Every stop before the first run: one line on standard error, and the report files say the same.
    const auto stopBeforeRuns = [&](const std::string& message, const std::vector<DeviceInfo>& devicesKnown,
                                    const std::string& buildLog = "") {
        return outputs.stopBeforeRuns(facts, message, devicesKnown, buildLog);
    };

    SweepSetup setup;
    std::string reason;
    if (!opencl_host::readSourceFile(options.source, setup.sourceText, reason))
        return stopBeforeRuns("cannot read " + options.source + ": " + reason + missingSourceHint(options.source), {});
    setup.buildOptions = options.buildOptions;
    setup.kernels = options.kernels;
    setup.selection = options.selection;
    setup.timeoutSeconds = options.timeoutSeconds;
    std::vector<Scenario> scenarios = planScenarios(options);
    for (const Scenario& scenario : scenarios)
        setup.largestCacheBytes = std::max(setup.largestCacheBytes, cacheBytes(scenario.cache));

    SetupReport failure;
    std::unique_ptr<DeviceSweep> devices = DeviceSweep::open(setup, failure);
    if (!devices)
        return stopBeforeRuns(failure.message, {},
                              failure.failure == SetupFailure::buildFailed && !failure.buildLog.empty()
                                  ? opencl_host::withSourceName(failure.buildLog, options.source)
                                  : "");

    std::string notes;
    std::string unfit;
    if (!fitScenarios(scenarios, devices->devices(), scenarioChoice(options), notes, unfit))
        return stopBeforeRuns(unfit, devices->devices());
    if (!localFitsDeclaredSizes(options, devices->devices(), unfit)) return stopBeforeRuns(unfit, devices->devices());
    const std::uint64_t slices = countSlices(scenarios, options.kernels.size(), options.repeat);
    if (slices > kMaxPlannedSlices)
        return stopBeforeRuns("--repeat: " + std::to_string(options.repeat) + " passes make " + std::to_string(slices) +
                                  " slices of at most " + std::to_string(kSliceItems) + " items, more than the " +
                                  std::to_string(kMaxPlannedSlices) + " a sweep holds",
                              devices->devices());
    const SweepPlan plan = planSweep(scenarios, options.kernels, options.repeat, kSliceItems,
                                     localSizeRule(options.kernels, devices->devices()));

    emit(report, settingLine(options.source, options.kernels, options.buildOptions));
    for (const DeviceInfo& device : devices->devices()) {
        emit(report, deviceLine(device));
        for (std::size_t k = 0; k < options.kernels.size() && k < device.kernels.size(); ++k)
            emit(report, kernelFactsLine(options.kernels[k], device, device.kernels[k]));
    }
    emit(report, notes);
    for (const Scenario& scenario : plan.scenarios)
        emit(report, scenarioLine(scenario));
    std::fflush(report);

    HostCaches caches;
    ReferenceFeed feed(plan.hostRanges, hostRangeTakers(plan, devices->devices().size()), caches);
    ProgressMeter meter(progressTerminal(), plannedItems(plan) * devices->devices().size());
    Sweep sweep(options, plan, devices->devices(), caches, feed, report, meter);

    // A device waits for the host's Cache too: the first slice over a Cache is
    // sent once the host has made it (an epoch's takes about 0.4 s).
    double cacheWait = 0;
    const auto hostCache = [&](const CacheChoice& cache) -> const std::vector<std::uint8_t>& {
        const auto began = std::chrono::steady_clock::now();
        const std::vector<std::uint8_t>& bytes = caches.get(cache);
        cacheWait += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        return bytes;
    };
    const bool completed = devices->run(
        plan.slices, hostCache,
        [&](std::size_t slot, std::size_t sliceIndex, SliceOutcome&& outcome) {
            sweep.take(slot, sliceIndex, std::move(outcome));
        },
        &stop, [&] { meter.tick(); });
    const FeedWaits waits = feed.waits();
    const bool cutShort = !completed || sweep.unfinishedRuns() > 0;
    sweep.closeUnfinished();
    sweep.settleHints(*devices, hostCache, stop);
    meter.clear();

    const std::vector<RunRecord>& records = sweep.records();
    const SpeedSummary speed = options.repeat >= 2
                                   ? summarizeSpeed(passSpeeds(records, plan, devices->devices()), options.kernels)
                                   : SpeedSummary{};
    emit(report, speedLines(speed, plan, devices->devices(), options.repeat, cutShort));
    for (std::size_t slot = 0; slot < devices->devices().size(); ++slot)
        emit(report, deviceVerdictLine(devices->devices()[slot], slot, records, plan.runs.size(), cutShort));
    emit(report, hostReferenceLine(feed.distinctItemsDerived(), feed.secondsDeriving()));
    SweepPace pace;
    pace.devicesWaited = waits.consumersWaited + cacheWait;
    pace.hostWaited = waits.producerWaited;
    pace.hostItems = feed.itemsDerived();
    pace.hostSeconds = feed.secondsDeriving();
    pace.hostCores = std::max(1u, std::thread::hardware_concurrency());
    pace.devices = deviceWork(records, devices->devices().size());
    emit(report, paceLine(pace, devices->devices()));
    const std::size_t runsPlanned = plan.runs.size() * devices->devices().size();
    // A SIGINT at any moment before the final line, during the last launch
    // too, stops the sweep: the user (or a script's loop) asked to stop.
    const bool interrupted = cutShort || stop.load();
    emit(report, finalVerdictLine(records, runsPlanned, interrupted));

    const int status = exitStatusOf(sweepVerdict(records, interrupted));
    facts.hostName = hostName();
    facts.hostDerivePath = refhash::derivePathName(refhash::activeDerivePath());
    facts.referenceItems = feed.distinctItemsDerived();
    facts.derivedItems = feed.itemsDerived();
    facts.referenceSeconds = feed.secondsDeriving();
    facts.interrupted = interrupted;
    facts.speed = speed;
    facts.pace = pace;
    return outputs.finish(report, plan, devices->devices(), records, facts, status);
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
