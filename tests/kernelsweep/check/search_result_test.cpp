// Settling a search sweep's result: each run's verdict from its solutions and
// what the simulator said, each dataset build's from its items, each device's
// and the sweep's from them, decided once for every report.

#include <gtest/gtest.h>

#include <vector>

#include "kernelsweep/check/sweep_result.h"
#include "simulated_search.h"

namespace kernelsweep {
namespace {

using namespace simsearch;

// Each value names the one thing runOn makes go wrong in a run. none gives a run with right
// solutions, no findings and no simulator stop.
enum class Fault { none, missed, falseSolution, finding, simulatorStop, notSimulated, refused };

// One run of a simulated launch on device slot, its kernel showing fault.
SearchRun runOn(std::size_t slot, Fault fault) {
    // The nonces run from 5000 for 2048, with target kSixteenth and room for 1024 entries. At
    // about one solving nonce in 16 that is roughly 128 solutions, far below the capacity, so
    // every report fits in the found buffer.
    const SearchLaunch launch{{5000, 2048}, kSixteenth, 1024};
    // This is the lowest solving nonce of the window by the host's own hashing. Fault::missed
    // drops it. front() needs at least one of the 2048 nonces to solve.
    const std::uint64_t firstSolution = solutionsWhere(launch, [](std::uint64_t) { return true; }).front();
    // The body captures fault and firstSolution by reference. It is only called inside checkWhole
    // below, while runOn's locals are still alive.
    const KernelBody body = [&](const SearchLaunch& l, std::uint64_t g, FoundBuffer& found) {
        const std::uint64_t nonce = l.nonces.first + g;
        if (fault == Fault::missed && nonce == firstSolution) return;
        rightKernel(l, g, found);
        // A nonce past the launch, which no work-item hashed.
        if (fault == Fault::falseSolution && g == 0) found.report(l.nonces.first + l.nonces.count);
    };
    SearchRun run;
    run.deviceSlot = slot;
    run.kernel = "Search";
    run.scenario.name = "uniform-header";
    // A refused run carries only the error text and no tally, as a launch the device never ran
    // would. Every other fault checks the whole window and adds it to the tally.
    if (fault == Fault::refused) {
        run.record.error = "CL_OUT_OF_RESOURCES (-5)";
    } else {
        run.record.tally.add(checkWhole(launch, body), launch, {launch.nonces});
    }
    if (fault == Fault::finding) {
        Finding finding;
        finding.kind = "data-race-write-write-global";
        run.findings.push_back(finding);
    }
    // simulatorStop sets only a stop reason. notSimulated sets the same stop and also the reason
    // no build could be simulated, which the table still expects to fail the run.
    if (fault == Fault::simulatorStop) run.simulatorStop = "Unrecognized address space";
    if (fault == Fault::notSimulated) {
        run.simulatorStop = "Unrecognized address space";
        run.notSimulated = "every build the simulator was given stopped";
    }
    return run;
}

// The table passes 32768 for a build that passes and 32767 for one that fails, so a matching count
// one short is enough to make a dataset build wrong.
DatasetBuild buildOn(std::size_t slot, std::uint64_t matching) {
    return {slot, static_cast<unsigned>(slot), "BuildDataset", 32768, matching, {}};
}

// Two device slots are settled in every case. A slot with no runs passes unless the sweep is
// interrupted ("the simulator stopped the run" leaves slot 1 passing). When interrupted, a slot
// with a failed run still fails, while a slot with only passing runs becomes interrupted.
TEST(SettledSearchResult, DecidesEveryVerdictOnceFromTheRunsAndDatasets) {
    const Verdict pass = Verdict::pass, fail = Verdict::fail, interrupted = Verdict::interrupted;
    // passing, failed and datasetsWrong are the sweep's totals. runVerdicts and buildVerdicts
    // follow the order of runs and builds.
    const struct Case {
        const char* what;
        std::vector<SearchRun> runs;  // two devices
        std::vector<DatasetBuild> builds;
        bool interrupted;
        std::vector<Verdict> runVerdicts, buildVerdicts, deviceVerdicts;
        Verdict sweep;
        std::size_t passing, failed, datasetsWrong;
    } cases[] = {
        {"every run passes",
         {runOn(0, Fault::none), runOn(1, Fault::none)},
         {buildOn(0, 32768)},
         false,
         {pass, pass},
         {pass},
         {pass, pass},
         pass,
         2,
         0,
         0},
        {"a missed solution fails its run and its device only",
         {runOn(0, Fault::missed), runOn(1, Fault::none)},
         {},
         false,
         {fail, pass},
         {},
         {fail, pass},
         fail,
         1,
         1,
         0},
        {"a false solution",
         {runOn(0, Fault::none), runOn(1, Fault::falseSolution)},
         {},
         false,
         {pass, fail},
         {},
         {pass, fail},
         fail,
         1,
         1,
         0},
        {"a simulator finding fails a run whose solutions are right",
         {runOn(0, Fault::finding), runOn(1, Fault::none)},
         {},
         false,
         {fail, pass},
         {},
         {fail, pass},
         fail,
         1,
         1,
         0},
        {"the simulator stopped the run",
         {runOn(0, Fault::simulatorStop)},
         {},
         false,
         {fail},
         {},
         {fail, pass},
         fail,
         0,
         1,
         0},
        {"no build the simulator could run: unchecked, so failed",
         {runOn(1, Fault::notSimulated)},
         {},
         false,
         {fail},
         {},
         {pass, fail},
         fail,
         0,
         1,
         0},
        {"a run that produced nothing",
         {runOn(0, Fault::refused), runOn(1, Fault::none)},
         {},
         false,
         {fail, pass},
         {},
         {fail, pass},
         fail,
         1,
         1,
         0},
        {"a dataset built wrong fails its device, though every search on it passes",
         {runOn(0, Fault::none), runOn(1, Fault::none)},
         {buildOn(0, 32768), buildOn(1, 32767)},
         false,
         {pass, pass},
         {pass, fail},
         {pass, fail},
         fail,
         2,
         0,
         1},
        {"interrupted: a wrong solution still fails its device, the sweep is interrupted",
         {runOn(0, Fault::none), runOn(1, Fault::missed)},
         {},
         true,
         {pass, fail},
         {},
         {interrupted, fail},
         interrupted,
         1,
         1,
         0},
        {"interrupted before any run", {}, {}, true, {}, {}, {interrupted, interrupted}, interrupted, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SweepResult result;
        // Two devices are set up so that settleSearchResult gives a result for each slot even when
        // no run names it. The last case has no runs, yet it expects two interrupted devices.
        result.devices.resize(2);
        result.searchRuns = c.runs;
        result.datasetsBuilt = c.builds;
        result.interrupted = c.interrupted;
        // Verdicts left over from an earlier settling must not survive.
        for (SearchRun& run : result.searchRuns)
            run.verdict = Verdict::interrupted;
        // Called once. Every verdict and total read below comes from this single settling, so
        // stale run verdicts set just above must be overwritten.
        settleSearchResult(result);
        std::vector<Verdict> runs, builds, devices;
        std::vector<std::size_t> ran(2, 0), passingOn(2, 0);
        for (const SearchRun& run : result.searchRuns) {
            runs.push_back(run.verdict);
            // The settled verdict of a run must depend on that run alone, the same as
            // searchRunVerdict gives it.
            EXPECT_EQ(run.verdict, searchRunVerdict(run)) << "the session's verdict as the run finished";
            // Runs and passes are recounted per slot from the runs themselves to check each
            // device's ran and passing. Every deviceSlot here is 0 or 1.
            ++ran[run.deviceSlot];
            if (run.verdict == Verdict::pass) ++passingOn[run.deviceSlot];
        }
        for (const DatasetBuild& build : result.datasetsBuilt)
            builds.push_back(build.verdict);
        ASSERT_EQ(result.deviceResults.size(), 2u);
        for (std::size_t d = 0; d < 2; ++d) {
            devices.push_back(result.deviceResults[d].verdict);
            EXPECT_EQ(result.deviceResults[d].ran, ran[d]);
            EXPECT_EQ(result.deviceResults[d].passing, passingOn[d]);
        }
        EXPECT_EQ(runs, c.runVerdicts);
        EXPECT_EQ(builds, c.buildVerdicts);
        EXPECT_EQ(devices, c.deviceVerdicts);
        EXPECT_EQ(result.verdict, c.sweep);
        EXPECT_EQ(result.totals.passing, c.passing);
        EXPECT_EQ(result.totals.failed, c.failed);
        // finished counts every run given, refused and failed runs included.
        EXPECT_EQ(result.totals.finished, c.runs.size());
        EXPECT_EQ(result.totals.datasetsWrong, c.datasetsWrong);
    }
}

}  // namespace
}  // namespace kernelsweep
