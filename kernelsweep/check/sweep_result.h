#pragma once
// The result of a sweep, made once by the session and read by every reporter:
// the setting, the devices, the plan, the run records, every verdict and
// count, the speed statistics, the pace and the host's figures. Reporters only
// format it; whatever is decided (a verdict, the runs planned, the totals of
// the final line) is decided here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kernelsweep/amd_paths/amd_path_analysis.h"
#include "kernelsweep/check/run_record.h"
#include "kernelsweep/check/search_results.h"
#include "kernelsweep/check/speed_stats.h"
#include "kernelsweep/check/sweep_pace.h"
#include "kernelsweep/check/verdict.h"
#include "kernelsweep/placement/run_placement.h"
#include "kernelsweep/plan/run_plan.h"
#include "kernelsweep/plan/sweep_options.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

// The sweep as it ran, held once for every report: the command line's options
// that choose it (with --sanitize, the simulator's device selection; with
// --search --dataset-from, the dataset kernel after the Search kernels), and
// what the session learnt before the first run.
struct SweepSetting {
    SweepOptions sweep;
    std::string sourceHash;  // sourceKeccak256 of the source text; empty until the source was read
    RunPlacement placement;  // the host, when the sweep started, the Slurm job and the GPUs it assigned
    bool simulated = false;  // --sanitize: the runs went to the simulated device, with its findings
    std::string simulatorBuildOptions;  // --sanitize: the build options the simulator gets first
    std::string datasetKernel;          // --search --dataset-from: the dataset kernel, the last of sweep.kernels
};

// What the host did for the reference.
struct HostFigures {
    std::string derivePath;            // the reference's code path ("avx512", ...)
    std::uint64_t referenceItems = 0;  // distinct items the host derived
    std::uint64_t derivedItems = 0;    // derivations, an item derived twice counted twice
    double referenceSeconds = 0;
};

// The runs of the sweep, counted for its final line.
struct RunTotals {
    std::size_t passing = 0;          // runs whose verdict is pass
    std::size_t failed = 0;           // runs that did not pass (not simulated included)
    std::size_t finished = 0;         // runs not cut short
    std::size_t cutShort = 0;         // runs SIGINT cut short, their items checked as far as they came back
    std::size_t neverStarted = 0;     // runs planned that have no record
    std::size_t producedNothing = 0;  // runs with an error instead of items
    std::size_t wrongItems = 0;       // runs with an item that differs
    std::size_t wroteOutside = 0;     // runs that wrote a guard item
    std::size_t notSimulated = 0;     // runs the simulator could not run
    std::size_t withFindings = 0;     // runs the simulator reported faults in
    std::uint64_t checked = 0;        // items over every run
    std::uint64_t matching = 0;
    std::size_t datasetsWrong = 0;  // a search sweep's datasets built with an item that differs
};

// One device's verdict over its runs.
struct DeviceResult {
    Verdict verdict = Verdict::pass;
    std::size_t passing = 0;  // its runs that pass
    std::size_t ran = 0;      // its runs that came back
};

struct SweepResult {
    SweepSetting setting;
    std::vector<DeviceInfo> devices;  // by worker slot
    SweepPlan plan;
    std::string notes;               // "note: ..." lines on what the plan left out
    std::vector<RunRecord> records;  // in the order they finished, each with its verdict
    // A search sweep (--search) runs Search kernels instead: its runs and the
    // datasets a dataset kernel built, in the order they finished, each with
    // its verdict. The plan and records then stay empty, as do the speed,
    // pace and host figures.
    std::vector<SearchRun> searchRuns;
    std::vector<DatasetBuild> datasetsBuilt;
    std::size_t runsPerDevice = 0;   // the plan's runs, each run on every device
    std::size_t runsPlanned = 0;     // over every device
    bool cutShort = false;           // some runs never finished (SIGINT during the runs)
    bool interrupted = false;        // SIGINT came before the end, during the last launch too
    std::vector<DeviceResult> deviceResults;  // by worker slot
    RunTotals totals;
    Verdict verdict = Verdict::pass;
    SpeedSummary speed;  // with --repeat 2 or more
    SweepPace pace;
    HostFigures host;
    // The source's AMD paths: what was emulated, and the lines no check ran.
    amd_paths::AmdPaths amdPaths;
};

// The result as the reporters see it before any run: the setting, the devices
// and the plan, with runsPerDevice and runsPlanned counted from them.
void planResult(SweepResult& result);

// Decides everything the reporters read once the runs are done: each record's
// verdict, each device's, the sweep's, and the totals. Call it after the
// records, cutShort and interrupted are final.
void settleResult(SweepResult& result);

// The same for a search sweep, once its searchRuns, datasetsBuilt and
// interrupted are final: each run's and dataset's verdict; each device's,
// fail when any run or dataset on it failed (a wrong solution is a finding
// even in a sweep cut short), interrupted when the sweep was, pass otherwise;
// the sweep's, interrupted after SIGINT, then fail when any run or dataset
// failed; and the totals of runs passing and failing and of datasets wrong.
void settleSearchResult(SweepResult& result);

}  // namespace kernelsweep
