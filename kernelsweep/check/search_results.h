#pragma once
// What a search sweep records: each search run (one kernel, one scenario, one
// device) with what the simulator said of it, and each dataset a dataset
// kernel built, as the host checked it. Their verdicts are decided here and
// in settleSearchResult (sweep_result.h); the reports only read them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kernelsweep/check/run_hints.h"
#include "kernelsweep/check/search_run_record.h"
#include "kernelsweep/check/simulator_log.h"
#include "kernelsweep/check/verdict_kind.h"
#include "kernelsweep/plan/search_scenarios.h"

namespace kernelsweep {

struct SearchRun {
    std::size_t deviceSlot = 0;  // the worker's slot
    unsigned deviceIndex = 0;    // the device's index on its platform, as the device lines name it
    std::string kernel;
    SearchScenario scenario;  // as planned; a kernel's declared work-group size may have reshaped its launches
    SearchRunRecord record;
    double boundHashesPerSecond = 0;  // the device's page-read bound; 0: not measured
    bool cpuDevice = false;
    std::vector<Hint> hints;            // confirmed
    bool repeatFailed = false;          // the run repeated alone in a fresh worker failed too
    std::string rerunCommand;           // the command that runs it again alone, for a failed run
    std::vector<double> passRates;      // hashes per second of each pass (--repeat), the first pass's first
    bool onSimulator = false;           // --sanitize: the simulator's reports, no rate
    std::vector<Finding> findings;      // the simulator's
    std::string simulatorStop;          // why the simulator stopped the run
    std::string notSimulated;           // every build's stop, when none could run it
    std::string simulatorBuildOptions;  // --sanitize: the build the simulator ran
    std::string simulatorBuildReason;   // --sanitize: why an earlier build could not run it; empty when none
    Verdict verdict = Verdict::pass;    // searchRunVerdict's
};

// A dataset the dataset kernel of --dataset-from built on a device.
struct DatasetBuild {
    std::size_t deviceSlot = 0;
    unsigned deviceIndex = 0;
    std::string kernel;
    std::uint64_t items = 0;
    std::uint64_t matching = 0;                 // items equal to the host's
    std::vector<std::uint64_t> firstDiffering;  // the first few items that differ
    Verdict verdict = Verdict::pass;            // datasetBuildVerdict's
};

// pass when every solution was right and the simulator, if it ran the kernel,
// found nothing and did not stop; fail otherwise (a run no simulator build
// could run fails too: its kernel is unchecked).
Verdict searchRunVerdict(const SearchRun& run);

// pass when every item matches the host's.
Verdict datasetBuildVerdict(const DatasetBuild& build);

}  // namespace kernelsweep
