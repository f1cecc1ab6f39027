// The sweep's whole flow in process, on fake devices: the verdicts of runs,
// devices and sweep with the exit status, hints a repeat alone confirms, an
// interrupted sweep, and the local size each run takes.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fake_devices.h"
#include "kernelsweep/app/sweep_session.h"
#include "kernelsweep/exit_status.h"
#include "text_lines.h"

namespace kernelsweep {
namespace {

using testing::FakeKernel;
using testing::FakeRig;
using testing::Fault;
using testproc::contains;

// Keeps what the session handed to its reporters.
class Captured : public Reporter {
  public:
    // Runs are recorded in the order they finish, so finished can be compared index by index with
    // the final records.
    void runFinished(const SweepResult&, const RunRecord& record) override { finished.push_back(record); }
    void hint(const SweepResult&, const RunRecord&, const Hint& hint) override { hints.push_back(hint.kind); }
    // The empty return adds nothing to the text report; ended lets a test tell whether the sweep
    // reached its end at all.
    std::string end(const SweepResult& whole) override {
        result = whole;
        ended = true;
        return "";
    }
    // Keeps the message and build log of a sweep that stopped before any run, for tests whose
    // setup is refused.
    std::string stoppedBeforeRuns(const SweepResult&, const SweepStop& why) override {
        stop = why;
        return "";
    }

    std::vector<RunRecord> finished;
    std::vector<HintKind> hints;
    SweepResult result;
    bool ended = false;
    SweepStop stop;
};

// One sweep of the session on rig: its exit status, the text report, and what the reporters heard.
struct Sweep {
    int status = -1;
    std::string text;
    // heard is shared, so the session's reporter list and the returned Sweep point at the same
    // Captured.
    std::shared_ptr<Captured> heard = std::make_shared<Captured>();
};

class Session : public ::testing::Test {
  protected:
    // By default the fixture runs two kernels on one device with two compute units, over 300 items
    // starting at 100 in a 1000-item cache; tests change rig and options before calling sweep.
    Session() {
        // The fake devices compile nothing; the source only has to be readable.
        source = ::testing::TempDir() + "session_kernels.cl";
        std::FILE* file = std::fopen(source.c_str(), "w");
        std::fputs("kernel void Init1() {}\n", file);
        std::fclose(file);
        options.sweep.source = source;
        options.sweep.kernels = {"Init1", "Init2"};
        options.cacheItems = 1000;
        options.start = 100;
        options.count = 300;
        rig.devices = {testing::fakeDevice(0)};
    }

    Sweep sweep(const std::atomic<bool>& stop) {
        Sweep done;
        // The text report goes to an anonymous temporary file that is rewound and read back whole
        // after runSweep returns; tmpfile removes it on close.
        std::FILE* report = std::tmpfile();
        SweepEnvironment environment;
        environment.openDevices = testing::fakeDevices(rig);
        environment.report = report;
        environment.reporters = {done.heard};
        done.status = runSweep(options, stop, environment);
        std::rewind(report);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, report)) > 0;)
            done.text.append(buffer, n);
        std::fclose(report);
        return done;
    }

    Sweep sweep() {
        // A flag that is never set gives a sweep that is never interrupted.
        const std::atomic<bool> never{false};
        return sweep(never);
    }

    std::string source;
    CommandLine options;
    FakeRig rig;
};

TEST_F(Session, VerdictsOfRunsDevicesAndSweepGiveTheExitStatus) {
    struct Case {
        const char* name;
        FakeKernel init2;  // Init1 is right
        unsigned devices;
        Verdict init2Verdict;
        int status;
        const char* finalLine;
    };
    FakeKernel crashed;
    crashed.error = "killed by signal 11 (SIGSEGV)";
    crashed.failure = SliceFailure::crashed;
    FakeKernel wrong;
    wrong.fault = Fault::allItemsWrong;
    FakeKernel spare;
    spare.fault = Fault::noBoundsCheck;
    // Each run covers 300 items, so two kernels on one device give 600. A crashed Init2 adds no
    // items to either count, which gives 300 of 300. A noBoundsCheck fault keeps all 600 items
    // matching and fails only because the guard was written.
    const Case cases[] = {
        {"every item right", FakeKernel{}, 1, Verdict::pass, kExitPass, "PASS: 2 runs, 600 of 600 items match"},
        {"wrong items", wrong, 1, Verdict::fail, kExitFail,
         "FAIL: 1 of 2 runs failed (1 with wrong items), 300 of 600 items match"},
        {"no items", crashed, 1, Verdict::fail, kExitFail,
         "FAIL: 1 of 2 runs failed (1 produced no items), 300 of 300 items match"},
        {"the guard written", spare, 1, Verdict::fail, kExitFail,
         "FAIL: 1 of 2 runs failed (1 wrote past the items asked for), 600 of 600 items match"},
        {"on two devices", wrong, 2, Verdict::fail, kExitFail,
         "FAIL: 2 of 4 runs failed (2 with wrong items), 600 of 1200 items match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rig is reset for each case so that slices and setup from one case cannot leak into
        // the next; this also drops the fixture's device before the loop adds c.devices of its
        // own.
        rig = FakeRig{};
        for (unsigned d = 0; d < c.devices; ++d)
            rig.devices.push_back(testing::fakeDevice(d));
        rig.kernels["Init2"] = c.init2;
        const Sweep done = sweep();
        EXPECT_EQ(done.status, c.status) << done.text;
        ASSERT_TRUE(done.heard->ended);
        const SweepResult& result = done.heard->result;
        EXPECT_EQ(result.runsPlanned, 2u * c.devices);
        ASSERT_EQ(result.records.size(), 2u * c.devices);
        for (const RunRecord& record : result.records)
            EXPECT_EQ(record.verdict,
                      result.plan.runs[record.run].kernel == "Init2" ? c.init2Verdict : Verdict::pass);
        for (const DeviceResult& device : result.deviceResults) {
            EXPECT_EQ(device.verdict, c.init2Verdict);
            // passing counts a device's passing runs: 2 when Init2 passes, otherwise 1, since
            // Init1 is always right here.
            EXPECT_EQ(device.passing, c.init2Verdict == Verdict::pass ? 2u : 1u);
        }
        // The newlines around it make the final line match only as a whole line.
        EXPECT_TRUE(contains(done.text, std::string("\n") + c.finalLine + "\n")) << done.text;
        // The run lines streamed as the runs finished carry the verdicts the end decided.
        ASSERT_EQ(done.heard->finished.size(), result.records.size());
        for (std::size_t i = 0; i < result.records.size(); ++i)
            EXPECT_EQ(done.heard->finished[i].verdict, result.records[i].verdict);
    }
}

TEST_F(Session, HintsAreNamedOnlyWhereARepeatAloneShowsThemAgain) {
    struct Case {
        const char* name;
        FakeKernel init1;
        std::vector<HintKind> hints;  // of Init1's run
        bool repeated;                // Init1's run went again alone
    };
    // startIgnored gives a shape a repeat alone shows again. onlyInSweep copies it, but its fault
    // is dropped alone, so the repeat comes back right and the hint becomes stateBetweenLaunches.
    FakeKernel startIgnored;
    startIgnored.fault = Fault::startIgnored;
    FakeKernel onlyInSweep = startIgnored;
    onlyInSweep.onlyInSweep = true;
    FakeKernel spare;
    spare.fault = Fault::noBoundsCheck;
    FakeKernel flipped;
    flipped.fault = Fault::flippedWord;  // a few spoilt items, no shape: not worth a repeat
    const Case cases[] = {
        {"a shape the repeat shows again", startIgnored, {HintKind::startIgnored}, true},
        {"a shape only the sweep shows", onlyInSweep, {HintKind::stateBetweenLaunches}, true},
        {"spare work-items in the guard", spare, {HintKind::noBoundsCheck}, true},
        {"no shape", flipped, {}, false},
        {"a pass", FakeKernel{}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only Init1 is named, so Init2 is right and must end with no hints.
        rig.kernels = {{"Init1", c.init1}};
        rig.slicesAlone.clear();
        const Sweep done = sweep();
        const SweepResult& result = done.heard->result;
        ASSERT_EQ(result.records.size(), 2u);
        for (const RunRecord& record : result.records) {
            std::vector<HintKind> kinds;
            for (const Hint& hint : record.hints)
                kinds.push_back(hint.kind);
            EXPECT_EQ(kinds, result.plan.runs[record.run].kernel == "Init1" ? c.hints : std::vector<HintKind>{});
        }
        EXPECT_EQ(done.heard->hints, c.hints) << "each confirmed hint reported once";
        // A repeat alone sends exactly one slice, and only for a run whose failure has a shape; a
        // flipped word or a pass sends none.
        EXPECT_EQ(rig.slicesAlone.size(), c.repeated ? 1u : 0u);
        for (const SliceRequest& slice : rig.slicesAlone)
            EXPECT_EQ(slice.kernel, "Init1");
        if (!c.hints.empty()) {
            EXPECT_TRUE(contains(done.text, "\nhint for Init1 on device 0, range: ")) << done.text;
        }
    }
}

TEST_F(Session, AnInterruptedSweepSaysWhatFinishedAndStopsWithStatus130) {
    struct Case {
        const char* name;
        std::size_t stopAfter;  // slices back before the stop
        FakeKernel init1;
        std::size_t records;
        Verdict device;
        const char* finalLine;
    };
    FakeKernel wrong;
    wrong.fault = Fault::allItemsWrong;
    const Case cases[] = {
        {"after the first run", 1, FakeKernel{}, 1, Verdict::interrupted,
         "INTERRUPTED: 1 of 4 runs finished, 0 failed, 300 of 300 items match"},
        // A failure found before the stop stays the device's verdict.
        {"after a failed run", 1, wrong, 1, Verdict::fail,
         "INTERRUPTED: 1 of 4 runs finished, 1 failed, 0 of 300 items match"},
        // During the last launch: every run came back, the sweep still stops.
        {"during the last run", 4, FakeKernel{}, 4, Verdict::pass,
         "INTERRUPTED: 4 of 4 runs finished, 0 failed, 1200 of 1200 items match"},
    };
    // Two repeats of two kernels on one device give the 4 runs the final lines count. Each run
    // comes back as one slice here, so stopAfter counts runs.
    options.sweep.repeat = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> stop{false};
        rig.kernels = {{"Init1", c.init1}};
        // The rig sets the same flag the session watches, as a SIGINT handler would.
        rig.stop = &stop;
        rig.stopAfterSlices = c.stopAfter;
        const Sweep done = sweep(stop);
        EXPECT_EQ(done.status, kExitInterrupted) << done.text;
        const SweepResult& result = done.heard->result;
        EXPECT_TRUE(result.interrupted);
        EXPECT_EQ(result.verdict, Verdict::interrupted);
        EXPECT_EQ(result.records.size(), c.records);
        EXPECT_EQ(result.deviceResults.at(0).verdict, c.device);
        EXPECT_TRUE(contains(done.text, std::string("\n") + c.finalLine + "\n")) << done.text;
        EXPECT_TRUE(rig.slicesAlone.empty()) << "no repeat once stopped";
    }
}

TEST_F(Session, EachRunTakesTheLocalSizeItsKernelAndDeviceAllow) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> local;  // --local
        std::uint64_t declared;              // Init2's reqd_work_group_size, 0: none
        std::size_t deviceLargest;           // the device's largest work-group
        int status;
        std::uint32_t init1Local, init2Local;  // the launches' local sizes when it runs
        const char* refusal;                   // on standard error's line when it does not
    };
    // Without --local or a declared size, launches use 64. A declared size sets only Init2's local
    // size, and --local must equal it and stay within the device's largest work-group size, or the
    // sweep refuses.
    const Case cases[] = {
        {"the default", std::nullopt, 0, 1024, kExitPass, 64, 64, ""},
        {"--local", 128, 0, 1024, kExitPass, 128, 128, ""},
        {"a declared size", std::nullopt, 32, 1024, kExitPass, 64, 32, ""},
        {"--local the declared size", 32, 32, 1024, kExitPass, 32, 32, ""},
        {"--local against a declared size", 128, 32, 1024, kExitUsage, 0, 0,
         "--local: 128 is refused: kernel \"Init2\" declares reqd_work_group_size(32)"},
        {"--local above the device's largest", 256, 0, 128, kExitUsage, 0, 0,
         "--local: 256 is above the largest work-group size of device 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options.localSize = c.local;
        rig = FakeRig{};
        rig.devices = {testing::fakeDevice(0)};
        // The device's largest work-group size is the limit that --local is checked against.
        rig.devices[0].maxWorkGroupSize = c.deviceLargest;
        rig.kernels["Init2"].figures.requiredWorkGroupSize = c.declared;
        const Sweep done = sweep();
        EXPECT_EQ(done.status, c.status) << done.text;
        // A refused local size stops the sweep before any run: end is never called, no slice is
        // sent, and the reason is in stop.message.
        if (c.status == kExitUsage) {
            EXPECT_FALSE(done.heard->ended);
            EXPECT_TRUE(contains(done.heard->stop.message, c.refusal)) << done.heard->stop.message;
            EXPECT_TRUE(rig.slicesRun.empty());
            continue;
        }
        ASSERT_FALSE(rig.slicesRun.empty());
        for (const SliceRequest& slice : rig.slicesRun)
            EXPECT_EQ(slice.localSize, slice.kernel == "Init1" ? c.init1Local : c.init2Local) << slice.kernel;
        for (const PlannedRun& run : done.heard->result.plan.runs) {
            EXPECT_EQ(run.local.size, run.kernel == "Init1" ? c.init1Local : c.init2Local) << run.kernel;
            // declaredByKernel is true only for Init2, and only when it declares a size.
            EXPECT_EQ(run.local.declaredByKernel, run.kernel == "Init2" && c.declared != 0);
        }
    }
}

TEST_F(Session, DevicesThatCannotGetReadyStopBeforeAnyRun) {
    // The opener returns this report instead of devices, so the session never gets devices to run
    // on.
    rig.failure.failure = SetupFailure::buildFailed;
    rig.failure.message = "the build failed on device 0";
    rig.failure.buildLog = "kernels.cl:1:1: error: expected identifier";
    const Sweep done = sweep();
    EXPECT_EQ(done.status, kExitUsage);
    EXPECT_FALSE(done.heard->ended);
    EXPECT_EQ(done.heard->stop.message, "the build failed on device 0");
    EXPECT_TRUE(contains(done.heard->stop.buildLog, "error: expected identifier"));
    EXPECT_EQ(done.text, "") << "the text report says nothing; standard error has the line";
    // The opener still saw the requested kernels even though opening failed.
    EXPECT_EQ(rig.setup.kernels, options.sweep.kernels);
}

}  // namespace
}  // namespace kernelsweep

namespace kernelsweep {
namespace {

// A launch is too short to time when it has fewer work-groups than the device
// has compute units; the work-groups are those of the local size the launches
// ran at, which a kernel's declared size sets, not the scenario's.
TEST_F(Session, SpeedCountsTheWorkGroupsOfTheLocalSizeTheLaunchesRanAt) {
    struct Case {
        std::uint64_t declared;  // Init2's reqd_work_group_size, 0: none
        bool init2TooShort;      // 4161 items on 60 compute units
    };
    const Case cases[] = {
        {0, false},    // 66 work-groups of 64
        {32, false},   // 131 of 32
        {256, true},   // 17 of 256, though the scenario's 64 would make 66
        {128, true},   // 33 of 128
    };
    // The range is 4161 items starting at 10265 over a 12345-item cache. With 60 compute units, a
    // launch needs at least 60 work-groups before it is timed.
    options.start = 10265;
    options.count = 4161;
    options.cacheItems = 12345;
    options.sweep.repeat = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declared);
        rig = FakeRig{};
        rig.devices = {testing::fakeDevice(0, 60)};
        rig.secondsPerItem = 1e-6;  // 4 ms a launch: long enough by the clock
        rig.kernels["Init2"].figures.requiredWorkGroupSize = c.declared;
        const Sweep done = sweep();
        ASSERT_EQ(done.status, kExitPass) << done.text;
        const SpeedSummary& speed = done.heard->result.speed;
        // There is one speed row per kernel.
        ASSERT_EQ(speed.rows.size(), 2u);
        for (const SpeedRow& row : speed.rows)
            EXPECT_EQ(row.tooShort, row.kernel == "Init2" && c.init2TooShort) << row.kernel;
        // Only kernels timed honestly are compared.
        EXPECT_EQ(speed.comparisons.size(), c.init2TooShort ? 0u : 1u);
    }
}

}  // namespace
}  // namespace kernelsweep

namespace kernelsweep {
namespace {

// kernelcheck's launch stays kernelcheck's: a kernel whose declaration forbids
// it fails that run, explained, with nothing sent; the other scenarios honour
// the declaration.
TEST_F(Session, AKernelThatForbidsKernelchecksLaunchFailsThatScenarioOnly) {
    // Without cacheItems, start and count, the named scenarios set each run's shape in place of
    // the fixture's fixed range.
    options.cacheItems.reset();
    options.start.reset();
    options.count.reset();
    options.scenarios = {"kernelcheck-launch", "across-cache-end"};
    rig.devices = {testing::fakeDevice(0), testing::fakeDevice(1)};
    // Init2 declares 32 while kernelcheck-launch launches at 64, so that scenario fails for Init2
    // on each device, and across-cache-end takes the declared 32.
    rig.kernels["Init2"].figures.requiredWorkGroupSize = 32;
    const Sweep done = sweep();
    EXPECT_EQ(done.status, kExitFail) << done.text;
    for (unsigned device = 0; device < 2; ++device)
        EXPECT_TRUE(contains(done.text, "FAIL Init2 device " + std::to_string(device) +
                                            " kernelcheck-launch: declares reqd_work_group_size(32): kernelcheck's "
                                            "launch of 64 is refused\n"))
            << done.text;
    EXPECT_TRUE(contains(done.text, "PASS Init2 device 0 across-cache-end local 32 (reqd_work_group_size): "))
        << done.text;
    // 2 kernels times 2 scenarios times 2 devices give 8 runs; the two refused runs count as
    // producing no items.
    EXPECT_TRUE(contains(done.text, "\nFAIL: 2 of 8 runs failed (2 produced no items), ")) << done.text;
    // An Init2 slice with a count of 64 would be the refused launch, so none may appear among the
    // slices sent.
    for (const SliceRequest& slice : rig.slicesRun)
        EXPECT_FALSE(slice.kernel == "Init2" && slice.count == 64) << "no launch of the refused run";
}

}  // namespace
}  // namespace kernelsweep
