/*
 * Runs a search sweep of one source's search kernels. It chooses the scenarios (the simulator's
 * single one under --sanitize, the battery filtered by --scenario, or the command line's own
 * range) and opens one SearchWorker per selected device, retrying with and without the AMD prelude
 * and, on the simulator, along the build ladder. Each kept scenario then runs on every device and
 * search kernel through a launcher closure that fills the worker's message, records bandwidth
 * bounds, checks a dataset kernel's output and gathers simulator logs. Repeat passes, a
 * fresh-worker repeat and cross-run digests add hints before the verdict and the --strict rule set
 * the exit status.
 */
#include "kernelsweep/app/search_session.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kernelsweep/amd_paths/amd_path_analysis.h"
#include "kernelsweep/app/amd_paths_step.h"
#include "kernelsweep/app/search_run.h"
#include "kernelsweep/app/sweep_reporters.h"
#include "kernelsweep/app/worker_output.h"
#include "kernelsweep/check/search_hints.h"
#include "kernelsweep/check/simulator_log.h"
#include "kernelsweep/check/sweep_result.h"
#include "kernelsweep/device/search_worker.h"
#include "kernelsweep/device/simulated_device.h"
#include "kernelsweep/exit_status.h"
#include "kernelsweep/format/quantity_text.h"
#include "kernelsweep/format/shell_words.h"
#include "kernelsweep/plan/rerun_command.h"
#include "kernelsweep/plan/search_dataset_choice.h"
#include "kernelsweep/plan/simulator_builds.h"
#include "kernelsweep/reference/host_caches.h"
#include "kernelsweep/reference/host_search_dataset.h"
#include "kernelsweep/report/document_format.h"
#include "kernelsweep/report/progress_meter.h"
#include "opencl_host/diagnostics.h"
#include "opencl_host/source_file.h"

namespace kernelsweep {
namespace {

constexpr std::uint64_t kRangeTarget = std::uint64_t{1} << 60;   // one nonce in 16 solves, when --target is absent
constexpr std::uint32_t kRangeCapacity = 1u << 16;               // entries of a range's found buffer
// Each launch of the range covers this many nonces, before rounding to the local size.
constexpr std::uint64_t kRangeLaunchNonces = std::uint64_t{1} << 22;
constexpr std::uint64_t kWholeCheckNonces = std::uint64_t{1} << 22;  // longer ranges are checked on windows
// Window length used once a range is longer than kWholeCheckNonces.
constexpr std::uint64_t kRangeWindowNonces = std::uint64_t{1} << 15;

// The one range of the command line as a scenario.
SearchScenario rangeScenario(const CommandLine& options) {
    const SearchSetting& search = options.searchSetting;
    SearchScenario s;
    s.name = "range";
    s.purpose = "the range the command line asks for";
    s.dataset = chooseSearchDataset(options);
    s.header = search.header;
    s.start = search.start.value_or(0);
    s.count = search.count.value_or(kDefaultRangeCount);
    s.localSize = options.localSize.value_or(kDefaultLocalSize);
    s.target = search.target.value_or(kRangeTarget);
    s.capacity = kRangeCapacity;
    // Rounds the launch length down to whole work-groups, but never below one: local 64 keeps
    // 4194304, while local 3 gives 4194303.
    s.launchNonces = std::max<std::uint64_t>(kRangeLaunchNonces / s.localSize * s.localSize, s.localSize);
    // A windowNonces of 0 makes runSearchScenario check the whole range as one window.
    s.windowNonces = s.count > kWholeCheckNonces ? kRangeWindowNonces : 0;
    return s;
}

// A kernel that declares its work-group size runs every scenario at it; the
// nonces of each launch then fill whole work-groups.
SearchScenario fittedTo(SearchScenario s, const KernelFigures& figures) {
    // A requiredWorkGroupSize of 0 means the kernel declares none, and the scenario's local size
    // stays.
    if (figures.requiredWorkGroupSize > 0) s.localSize = static_cast<std::uint32_t>(figures.requiredWorkGroupSize);
    // Rounds up to whole work-groups: a count of 100 at local 64 becomes 128, so the run covers
    // more nonces than the scenario asked for.
    auto roundUp = [&](std::uint64_t n) { return (n + s.localSize - 1) / s.localSize * s.localSize; };
    // A launchNonces of 0 takes the count first, so that single launch is rounded as well.
    s.launchNonces = roundUp(s.launchNonces > 0 ? s.launchNonces : s.count);
    s.count = roundUp(s.count);
    return s;
}

// Keeps what follows the last slash; a path with no slash is returned whole.
std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int runSearchSweep(const CommandLine& options, const std::atomic<bool>& stop) {
    std::string sourceText, reason;
    // An unreadable source stops the sweep before any reporter opens, with the usage status.
    if (!opencl_host::readSourceFile(options.sweep.source, sourceText, reason)) {
        opencl_host::diagnose("cannot read %s: %s", options.sweep.source.c_str(), reason.c_str());
        return kExitUsage;
    }
    std::vector<SearchScenario> scenarios;
    if (options.sanitize) {
        scenarios.push_back(simulatedSearchScenario(options.localSize.value_or(kDefaultLocalSize)));
    } else if (runsBattery(options)) {
        for (const SearchScenario& s : searchBattery())
            if (options.scenarios.empty() ||
                std::find(options.scenarios.begin(), options.scenarios.end(), s.name) != options.scenarios.end())
                scenarios.push_back(s);
        // Fewer kept scenarios than names asked for (or none at all) means a name matched nothing,
        // so the battery's names are listed and the sweep stops.
        if (scenarios.size() < std::max<std::size_t>(options.scenarios.size(), 1)) {
            std::string names;
            for (const SearchScenario& s : searchBattery()) names += (names.empty() ? "" : ", ") + s.name;
            opencl_host::diagnose("--scenario: the search battery's scenarios are %s", names.c_str());
            return kExitUsage;
        }
    } else {
        scenarios.push_back(rangeScenario(options));
    }
    // The search's reporters: its text lines on standard output (standard
    // error when --json - takes it), and the files the command line names,
    // readied before any work.
    SweepReporters reporters;
    if (!reporters.open(options, reportStream(options))) return kExitUsage;

    SweepSetup setup;
    setup.sourceText = sourceText;
    SweepSetting setting = sweepSetting(options);
    setting.sourceHash = sourceKeccak256(sourceText);
    setting.simulated = options.sanitize;
    setup.buildOptions = options.sweep.buildOptions;
    setup.kernels = options.sweep.kernels;
    const std::size_t searchKernels = setup.kernels.size();
    // The dataset kernel of --dataset-from is built beside the search kernels.
    const std::uint32_t datasetSlot =
        options.searchSetting.datasetFrom ? static_cast<std::uint32_t>(searchKernels) : 0xFFFFFFFFu;
    if (options.searchSetting.datasetFrom) setup.kernels.push_back(*options.searchSetting.datasetFrom);
    // Search kernels take the search contract; the dataset kernel, the item contract.
    setup.contracts.assign(searchKernels, ContractKind::search);
    // resize only adds an entry when a dataset kernel was appended, and that entry takes the item
    // contract.
    setup.contracts.resize(setup.kernels.size(), ContractKind::datasetItems);
    setting.sweep.kernels = setup.kernels;
    setup.selection = options.sweep.selection;
    setup.timeoutSeconds = options.timeoutSeconds;
    std::unique_ptr<SimulatedDevice> simulator;
    if (options.sanitize) {
        std::string error;
        simulator = SimulatedDevice::prepare(error);
        if (!simulator) {
            opencl_host::diagnose("%s", error.c_str());
            return kExitUsage;
        }
        simulator->configure(setup);
    }

    // The simulator gets its builds in turn, as dataset kernels do: a program
    // with a kernel it cannot create, and later a run it stops, go on to the
    // next build the ladder tries.
    const std::vector<SimulatorBuild> builds = simulatorBuilds(options.sweep.buildOptions);
    std::size_t build = 0;  // of builds: the one the workers have, under --sanitize
    SimulatorLadder openLadder;
    // On the simulator the first build comes from the ladder's builds, not straight from the
    // user's options.
    if (simulator) setup.buildOptions = builds.front().options;

    // The lines only AMD's targets compile run through the prelude, as the
    // dataset kernels' do: the simulator's view is known before it is opened,
    // a device's once it is.
    AmdPrelude amd;
    amd_paths::CheckDeviceView view;
    if (options.sanitize) {
        view = amd_paths::simulatorCheckDevice();
        amd = choosePrelude(options.sweep.source, sourceText, options.sweep.buildOptions, view);
        setup.sourceText = amd.sourceText;
    }
    SetupReport report;
    std::vector<std::unique_ptr<SearchWorker>> workers;
    // Opens slot 0 first, then further slots only while each open succeeds, up to the device count
    // the first worker selected; a null workers.back() therefore marks any failed attempt. The
    // report is reset and the simulator's old errors are drained, so both hold only this attempt's
    // failure.
    const auto openWorkers = [&] {
        workers.clear();
        report = SetupReport{};
        if (simulator) simulator->takeWorkerErrors();
        workers.push_back(SearchWorker::open(setup, 0, report));
        for (std::uint32_t slot = 1; workers.back() && slot < workers.front()->selectedDevices(); ++slot)
            workers.push_back(SearchWorker::open(setup, slot, report));
    };
    openWorkers();
    // On a real device the prelude's view is known only once a worker is open. A device that runs
    // AMD paths itself keeps the plain source, and the workers are reopened only when a prelude
    // was actually added.
    if (!options.sanitize && workers.back() && !runsAmdPathsItself(workers.front()->device())) {
        view = {workers.front()->device().openclCVersion, workers.front()->device().extensions};
        amd = choosePrelude(options.sweep.source, sourceText, options.sweep.buildOptions, view);
        if (amd.preludeLines > 0) {
            setup.sourceText = amd.sourceText;
            openWorkers();
        }
    }
    if (!workers.back() && report.failure == SetupFailure::buildFailed && amd.preludeLines > 0) {
        // The device refused what its stand-in compiler took: no prelude at all.
        amd = withoutPrelude(options.sweep.source, sourceText, options.sweep.buildOptions, view, report.buildLog);
        setup.sourceText = sourceText;
        openWorkers();
    }
    // A kernel the simulator cannot create looks to OpenCL like one the
    // program lacks; the simulator's own reason is in what the worker wrote.
    std::string firstCreationStop;
    // Each kernel the simulator could not create moves the opening to the next build the ladder
    // allows. The loop ends when workers open, when the failure is of another kind, when no stop
    // can be read from the worker's errors, or when the builds run out.
    while (!workers.back() && simulator && report.failure == SetupFailure::unknownKernel) {
        const std::optional<KernelCreationStop> stop = kernelCreationStop(simulator->takeWorkerErrors());
        if (!stop) break;
        // Only the first stop is kept, as the message shown if no build opens.
        if (firstCreationStop.empty()) firstCreationStop = "kernel " + stop->kernel + " on the simulator: " + stop->reason;
        openLadder.stopped(setup.buildOptions, stop->reason, false);
        build = nextSimulatorBuild(builds, build, openLadder);
        if (build == builds.size()) break;
        setup.buildOptions = builds[build].options;
        openWorkers();
    }
    // When no build opened, the simulator's own reason replaces OpenCL's unknown-kernel message
    // and the build log is cleared.
    if (!workers.back() && !firstCreationStop.empty()) {
        report.message = firstCreationStop;
        report.buildLog.clear();
    }
    SweepResult result;
    result.setting = setting;
    // With no workers the reporters write the failure and the sweep ends before any run.
    if (!workers.back()) return reporters.stopBeforeRuns(result, {report.message, report.buildLog});
    result.setting.datasetKernel = options.searchSetting.datasetFrom.value_or("");
    if (options.sanitize) result.setting.simulatorBuildOptions = builds.front().options;
    for (const auto& worker : workers)
        result.devices.push_back(worker->device());
    result.amdPaths = amd.paths;

    // A dataset no device can hold leaves its scenario out of the battery; on
    // the command line's own range it stops the sweep.
    std::vector<SearchScenario> kept;
    for (const SearchScenario& s : scenarios) {
        const DeviceInfo* tooSmall = nullptr;
        for (const auto& worker : workers)
            if (datasetBytes(s.dataset) > worker->device().maxAllocBytes) tooSmall = &worker->device();
        if (tooSmall == nullptr) {
            kept.push_back(s);
            continue;
        }
        const std::string why = "the dataset of " + memoryText(datasetBytes(s.dataset)) +
                                " is larger than the largest allocation of device \"" + tooSmall->name + "\", " +
                                memoryText(tooSmall->maxAllocBytes);
        // On the command line's own range this stops the sweep; in the battery the scenario is
        // only noted as left out.
        if (!runsBattery(options)) return reporters.stopBeforeRuns(result, {why, ""});
        result.notes += "left out: scenario " + s.name + ", " + why + "; not checked: " + s.purpose + "\n";
    }

    reporters.begin(result);

    // Host datasets are built once for each (items, synthetic) pair and shared by every scenario
    // that asks for the same one; the progress meter appears only while one is built.
    std::map<std::pair<std::uint64_t, bool>, HostSearchDataset> hostDatasets;
    auto hostDataset = [&](const SearchDatasetChoice& choice) -> const HostSearchDataset& {
        auto found = hostDatasets.find({choice.items, choice.synthetic});
        if (found != hostDatasets.end()) return found->second;
        ProgressMeter progress(progressTerminal(), choice.items);
        std::uint64_t reported = 0;
        HostSearchDataset made = HostSearchDataset::make(choice, [&](std::uint64_t done, std::uint64_t) {
            progress.advance(done - reported);
            reported = done;
        });
        progress.clear();
        // Entries of a std::map keep their addresses through later inserts, so the reference
        // returned stays valid while more datasets are added.
        return hostDatasets.emplace(std::make_pair(choice.items, choice.synthetic), std::move(made)).first->second;
    };

    std::map<std::pair<std::size_t, std::uint64_t>, double> bounds;  // per device and dataset
    std::set<std::pair<std::size_t, std::size_t>> warm;              // (device, kernel) launched once already
    bool interrupted = false;
    for (const SearchScenario& planned : kept) {
        reporters.searchScenarioBegins(result, planned);
        const HostSearchDataset& host = hostDataset(planned.dataset);
        const std::vector<std::uint8_t>* bytes = nullptr;
        std::vector<std::uint8_t> held;
        // Copies the dataset's bytes from the host view on the first call only, then hands the
        // same copy to every launch of this scenario.
        const DatasetBytes datasetBytesOf = [&]() {
            if (bytes == nullptr) {
                const refhash::SearchDataset view = host.view();
                const auto* first = reinterpret_cast<const std::uint8_t*>(view.heldItems());
                held.assign(first, first + view.bytes());
                bytes = &held;
            }
            return *bytes;
        };
        // The stop flag is read before each device-and-kernel run; once it is set, the device,
        // kernel and scenario loops all end and no further run is recorded.
        for (std::size_t d = 0; d < workers.size() && !interrupted; ++d) {
            for (std::size_t k = 0; k < searchKernels && !interrupted; ++k) {
                if (stop.load()) {
                    interrupted = true;
                    break;
                }
                SearchRun run;
                run.deviceSlot = d;
                run.deviceIndex = workers[d]->device().index;
                run.kernel = setup.kernels[k];
                run.scenario = planned;
                std::string deviceLog;  // what the simulator's worker wrote during the run's launches
                SimulatorLog simulated;
                // at(k) throws when the device reports figures for fewer kernels than k.
                const SearchScenario s = fittedTo(planned, workers[d]->device().kernels.at(k));
                // Builds a launcher bound to one worker. measure is true for the first pass and
                // for its simulator rebuilds and false for later passes and the fresh repeat, so
                // only measured launches can take bounds and warm-ups, check the built dataset and
                // add to the device log.
                auto launcherOn = [&](SearchWorker& worker, bool measure) {
                    return [&, measure](const SearchLaunchOrder& order) mutable {
                        SearchLaunchMessage message;
                        message.kernelSlot = static_cast<std::uint32_t>(k);
                        message.header.assign(order.header.begin(), order.header.end());
                        message.startNonce = order.launch.nonces.first;
                        message.globalSize = order.launch.nonces.count;
                        message.localSize = order.localSize;
                        message.target = order.launch.target;
                        message.capacity = order.launch.capacity;
                        // Packs the dataset into one key as items * 2 plus the synthetic flag, so
                        // a synthetic dataset of 1000 items gives 2001 and a real one 2000; both
                        // keep separate bounds.
                        const auto key = std::make_pair(d, s.dataset.items * 2 + (s.dataset.synthetic ? 1 : 0));
                        // The bound is measured once per device and dataset key, and never on the
                        // simulator.
                        message.measureBound = measure && !options.sanitize && bounds.count(key) == 0;
                        // insert returns true only the first time, so each device and kernel pair
                        // warms up once.
                        message.warmUp = measure && !options.sanitize && warm.insert({d, k}).second;
                        // The dataset kernel is asked to build only real datasets, and it gets the
                        // host's cache bytes to build them from.
                        if (datasetSlot != 0xFFFFFFFFu && !s.dataset.synthetic) {
                            message.datasetKernelSlot = datasetSlot;
                            fillHostCache(s.dataset.cache, message.cacheBytes);
                        }
                        SearchFoundMessage found =
                            worker.launch(std::move(message), DatasetKey{s.dataset}, datasetBytesOf);
                        found.error = launchErrorWithWorkerOutput(found.error, found.workerOutput, run.kernel,
                                                                  fileNameOf(options.sweep.source));
                        if (found.boundSeconds > 0)
                            bounds[key] = static_cast<double>(found.boundPages) / found.boundSeconds / 64;
                        run.cpuDevice = found.cpuDevice;
                        if (measure && !found.builtDataset.empty()) {
                            // The host checks every item the dataset kernel built.
                            const refhash::SearchDataset view = host.view();
                            const std::uint32_t* want = view.heldItems();
                            std::uint64_t matching = 0;
                            std::vector<std::uint64_t> wrong;
                            // Compares each item as 16 words against the host's; the count of
                            // matching items is kept, along with at most the first 8 differing
                            // item indices.
                            for (std::uint64_t item = 0; item < view.items(); ++item) {
                                const bool same = std::equal(want + item * 16, want + item * 16 + 16,
                                                             found.builtDataset.begin() + static_cast<std::ptrdiff_t>(item * 16));
                                if (same) ++matching;
                                else if (wrong.size() < 8) wrong.push_back(item);
                            }
                            DatasetBuild built;
                            built.deviceSlot = d;
                            built.deviceIndex = workers[d]->device().index;
                            built.kernel = setup.kernels[datasetSlot];
                            built.items = view.items();
                            built.matching = matching;
                            built.firstDiffering = wrong;
                            built.verdict = datasetBuildVerdict(built);
                            result.datasetsBuilt.push_back(std::move(built));
                            reporters.datasetBuilt(result, result.datasetsBuilt.back());
                        }
                        // Only measured launches feed the log that readSimulatorLog reads below.
                        if (measure) deviceLog += found.deviceLog;
                        return SearchLaunchReply{found.found, found.fillPattern, found.seconds, found.error};
                    };
                };
                SearchWorker* worker = workers[d].get();
                // The first pass is measured.
                run.record = runSearchScenario(s, host.view(), launcherOn(*worker, true));
                run.onSimulator = options.sanitize;
                std::unique_ptr<SearchWorker> rebuilt;  // the run's own worker on a later simulator build
                if (options.sanitize) {
                    simulated =
                        readSimulatorLog(deviceLog, fileNameOf(options.sweep.source), {amd.preludeLines, sourceText});
                    // Each run's ladder starts from the one that opened the workers, so the
                    // creation stops met then stay among its reasons.
                    SimulatorLadder ladder = openLadder;
                    std::size_t runBuild = build;
                    // While the simulator stops fatally, the stop is recorded and the next build
                    // the ladder tries is opened on this device slot, and the run is repeated on
                    // it. A build that will not open becomes the next fatal stop. When the builds
                    // run out, notSimulated says why.
                    while (!simulated.fatalError.empty()) {
                        ladder.stopped(builds[runBuild].options, "the simulator stopped: " + simulated.fatalError,
                                       needsGenericAddressSpace(simulated.fatalError));
                        const std::size_t next = nextSimulatorBuild(builds, runBuild, ladder);
                        if (next == builds.size()) {
                            run.notSimulated = ladder.notSimulatedText();
                            break;
                        }
                        runBuild = next;
                        SweepSetup again = setup;
                        again.buildOptions = builds[runBuild].options;
                        SetupReport againReport;
                        rebuilt = SearchWorker::open(again, static_cast<std::uint32_t>(d), againReport);
                        if (!rebuilt) {
                            simulated = SimulatorLog{};
                            simulated.fatalError = "it does not build: " + againReport.message;
                            continue;
                        }
                        // The rebuilt worker stays in rebuilt until this run ends, and later
                        // passes launch on it.
                        worker = rebuilt.get();
                        deviceLog.clear();
                        run.record = runSearchScenario(s, host.view(), launcherOn(*worker, true));
                        simulated = readSimulatorLog(deviceLog, fileNameOf(options.sweep.source),
                                                     {amd.preludeLines, sourceText});
                    }
                    run.simulatorBuildOptions = builds[runBuild].options;
                    if (run.notSimulated.empty()) run.simulatorBuildReason = ladder.rebuildReason();
                }
                run.findings = simulated.findings;
                run.simulatorStop = simulated.fatalError;
                const auto key = std::make_pair(d, s.dataset.items * 2 + (s.dataset.synthetic ? 1 : 0));
                // 0 when no bound was measured for this device and dataset.
                run.boundHashesPerSecond = bounds.count(key) ? bounds[key] : 0;
                run.passRates.push_back(run.record.hashesPerSecond());
                // Extra passes run only up to repeat, while the run still passes and no stop has
                // been asked; each pass adds its rate. A repeat of 0 or 1 gives no extra pass.
                for (unsigned pass = 1;
                     pass < options.sweep.repeat && searchRunVerdict(run) == Verdict::pass && !stop.load(); ++pass) {
                    // Every pass is checked: a pass that fails becomes the run's record.
                    SearchRunRecord again = runSearchScenario(s, host.view(), launcherOn(*worker, false));
                    run.passRates.push_back(again.hashesPerSecond());
                    if (!again.passed()) run.record = std::move(again);
                }
                // Only a real-device run that failed its checks without a launch error gets the
                // fresh repeat.
                if (!options.sanitize && !run.record.passed() && run.record.error.empty()) {
                    // The run again alone, in a fresh worker: a shape names a
                    // cause only when the repeat shows it too.
                    SetupReport repeatReport;
                    std::unique_ptr<SearchWorker> fresh =
                        SearchWorker::open(setup, static_cast<std::uint32_t>(d), repeatReport);
                    if (fresh) {
                        const SearchRunRecord repeat = runSearchScenario(s, host.view(), launcherOn(*fresh, false));
                        run.repeatFailed = !repeat.passed();
                        // Passing alone points at state carried between launches; otherwise only
                        // those first-run hints whose kind the repeat also gave are kept.
                        if (repeat.passed() && repeat.error.empty()) {
                            run.hints.push_back({HintKind::stateBetweenLaunches,
                                                 "run alone in a fresh program and context, this run passes: do the "
                                                 "kernel's results depend on earlier launches?"});
                        } else {
                            for (const Hint& hint : run.record.candidateHints)
                                for (const Hint& again : repeat.candidateHints)
                                    if (hint.kind == again.kind) run.hints.push_back(hint);
                        }
                    }
                }
                run.verdict = searchRunVerdict(run);
                // Under --sanitize the rerun command runs the simulator on this kernel; otherwise
                // it names the device index and the scenario.
                if (run.verdict != Verdict::pass)
                    run.rerunCommand = shellCommand(options.sanitize ? resanitizeWords(options, run.kernel)
                                                                     : rerunWords(options, run.kernel,
                                                                                  workers[d]->device().index, planned.name));
                result.searchRuns.push_back(std::move(run));
                reporters.searchRunFinished(result, result.searchRuns.back());
            }
        }
        if (interrupted) break;
    }

    // Faults that only some scenarios bring out, named from every run of a kernel on a device.
    std::vector<SearchRunDigest> digests;
    for (const SearchRun& run : result.searchRuns) {
        SearchRunDigest digest;
        digest.device = static_cast<unsigned>(run.deviceSlot);
        digest.kernel = run.kernel;
        // pages is half the dataset's item count.
        digest.pages = run.scenario.dataset.items / 2;
        // The header counts as varied only when it differs from the uniform header and not all of
        // its bytes are equal.
        digest.headerBytesDiffer = run.scenario.header != uniformHeader() &&
                                   std::adjacent_find(run.scenario.header.begin(), run.scenario.header.end(),
                                                      std::not_equal_to<>()) != run.scenario.header.end();
        // The target selects when it is not all ones or when it is placed at a solution.
        digest.targetSelects = run.scenario.target != ~std::uint64_t{0} || run.scenario.targetAtSolution > 0;
        digest.failedToRun = !run.record.error.empty();
        digest.passed = run.verdict == Verdict::pass;
        digest.hasRunHint = !run.hints.empty();
        digests.push_back(digest);
    }
    // A sweep hint is attached only to a run whose fresh repeat also failed; this never holds on
    // the simulator, which runs no repeat.
    for (const auto& [index, hint] : findSearchSweepHints(digests)) {
        SearchRun& run = result.searchRuns[index];
        if (!run.repeatFailed) continue;
        run.hints.push_back(hint);
        reporters.searchHint(result, run, hint);
    }

    // An interrupted sweep keeps the runs recorded before the stop.
    result.interrupted = interrupted;
    settleSearchResult(result);
    // --strict turns a pass into a fail when AMD lines went unrun here, the same rule the dataset
    // kernels follow.
    int status = exitStatusOf(result.verdict);
    // --strict: a PASS that left AMD lines unrun is not good enough, as for dataset kernels.
    if (options.strict && status == kExitPass && amd.paths.linesNotRunHere() > 0) status = kExitFail;
    return reporters.end(result, status);
}

}  // namespace kernelsweep
