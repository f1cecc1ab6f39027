// What a reader of the report and of the JSON relies on: the verdict first on
// every run line, the failing items under it, the verdict lines, and JSON with
// numbers as numbers and Words as "0x%08X" strings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernelsweep/check/sweep_result.h"
#include "kernelsweep/check/verdict.h"
#include "kernelsweep/report/json_report.h"
#include "kernelsweep/format/wrapped_line.h"
#include "kernelsweep/report/text_report.h"
#include "text_lines.h"

namespace kernelsweep {
namespace {

// Fixture shared by the report tests: it holds a plan of two scenarios for the one kernel Init1
// and a device with index 3, and builds passing, failing and refused records that the tests
// adjust. GoogleTest makes a fresh fixture for each test, so no test sees another's changes.
class Report : public ::testing::Test {
  protected:
    Report() {
        // The JSON test reads the first scenario back as epoch null, cache_items 12345, start
        // 10265, count 4161 and local_size 64, and the second as epoch 0, so the fields map in
        // that order.
        std::vector<Scenario> scenarios = {
            Scenario{"across-cache-end", "", CacheChoice{std::nullopt, 12345}, 10265, 4161, 64},
            Scenario{"epoch0-tail", "", CacheChoice{0u, 262139}, 16776162, 1024, 64}};
        // One kernel over two scenarios gives two runs per device. Run 0 is across-cache-end and
        // run 1 is epoch0-tail, which is the scenario the refused record (run 1) names in its
        // line.
        plan = planSweep(scenarios, {"Init1"}, 1);
        device.index = 3;
        device.name = "Tahiti";
        device.platformName = "AMD Accelerated Parallel Processing";
    }

    // A run in which every item checked matches. Its rate is 4161 items / 0.5 s = 8322 items/s,
    // which the run line prints as "8.32 k items/s".
    RunRecord passing() const {
        RunRecord record;
        record.run = 0;
        record.tally.checked = record.tally.matching = 4161;
        record.kernelSeconds = 0.5;
        record.launchSeconds = {0.5};
        record.launchItems = {4161};
        // Printed as private 1024 B per work-item, local 256 B per work-group and a work-group
        // size multiple of 64. argumentTypesCompared is left at its default, which adds the
        // "checked by count and size only" line under the figures.
        record.kernelFigures = KernelFigures{1024, 256, 64, 256};
        return record;
    }

    // A failing run: 4000 of 4161 match, so 161 items differ. Only kListedMismatches of them are
    // listed, and 161 − 8 = 153 gives the "... 153 more items differ" line. The first listed item,
    // 14265, is the start 10265 plus 4000.
    RunRecord failing() const {
        RunRecord record = passing();
        record.tally.matching = 4000;
        record.tally.unwritten = 150;
        record.tally.guardItemsWritten = 63;
        for (std::uint32_t i = 0; i < kListedMismatches; ++i)
            record.tally.firstMismatches.push_back(Mismatch{14265 + i, 2, 0xDEADBEEFu, 0x5A5A5A5Au, true});
        record.hints.push_back({HintKind::offset16Bits, "result offset kept in 16 bits?"});
        // The verdict is worked out after the tally and hints are set but before misplaced is
        // assigned, so it is decided without the misplacement.
        record.verdict = runVerdict(record);
        record.misplaced = Misplacement{10265, 14361};
        return record;
    }

    // A run the device refused: it has an error and no tally, so its line names the status and
    // says nothing of matches. In the JSON it reports checked 0 and no rate.
    RunRecord refused() const {
        RunRecord record;
        record.run = 1;
        record.error = "CL_INVALID_WORK_GROUP_SIZE (-54)";
        record.verdict = runVerdict(record);
        return record;
    }

    // The result of a sweep of the plan over devices that gave records, decided as the session decides it.
    SweepResult result(const std::vector<RunRecord>& records, const std::vector<DeviceInfo>& devices,
                       bool interrupted = false) const {
        SweepResult result;
        result.plan = plan;
        result.devices = devices;
        result.records = records;
        result.interrupted = interrupted;
        // settleResult fills deviceResults and runsPerDevice from the plan, devices and records.
        // The verdict-line tests read those fields, so each result must pass through here.
        settleResult(result);
        return result;
    }

    SweepPlan plan;
    DeviceInfo device;
};

using testproc::contains;

// The report's lines; every one ends in a newline.
std::vector<std::string> lines(const std::string& text) {
    // EXPECT rather than ASSERT, so the text is still split and the caller's own checks still run
    // when a newline is missing.
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "every line ends in a newline";
    return testproc::lines(text);
}

TEST_F(Report, PassingRunIsOneLineWithItsFigures) {
    // The last argument is the repeat count. A count of 1 prints no pass number, and 3 adds "pass
    // 1/3" after the scenario.
    const std::vector<std::string> text = lines(runLines(passing(), plan, device, 1));
    ASSERT_EQ(text.size(), 1u);
    const std::string& line = text[0];
    // The device is named on its own line once, the scenario's Cache and range on the scenario's line.
    EXPECT_EQ(line, "PASS Init1 device 3 across-cache-end: 4161 of 4161 match, 0.5 s, 8.32 k items/s");
    EXPECT_FALSE(contains(line, " pass 1/")) << "no pass number without --repeat";
    EXPECT_TRUE(contains(runLines(passing(), plan, device, 3), " across-cache-end pass 1/3: "))
        << "the pass with --repeat";
}

// The rate says what the timing can: none for a run that wrote nothing, and a
// mark on launches too short to time.
TEST_F(Report, RunRateOnlyWhereItMeansSomething) {
    // A run that wrote nothing: no item matches and all 4161 are unwritten. Its line ends at the
    // time, with no rate.
    RunRecord unwritten = failing();
    unwritten.tally.matching = 0;
    unwritten.tally.unwritten = 4161;
    unwritten.tally.guardItemsWritten = 0;
    unwritten.kernelSeconds = 0.000007;
    unwritten.launchSeconds = {0.000007};
    // 4161 items in 0.0005 s comes to 8,322,000 items/s, printed as "8.32 M". The mark shows the
    // launch was too short to time as kernel work alone.
    RunRecord shortLaunch = passing();
    shortLaunch.kernelSeconds = 0.0005;
    shortLaunch.launchSeconds = {0.0005};
    const struct {
        RunRecord record;
        const char* tail;  // the run line's end
    } cases[] = {
        {unwritten, ": 0 of 4161 match, 0.000007 s"},
        {shortLaunch, ": 4161 of 4161 match, 0.0005 s, 8.32 M items/s (overhead-dominated)"},
        {passing(), ": 4161 of 4161 match, 0.5 s, 8.32 k items/s"},
    };
    for (const auto& c : cases) {
        const std::string line = lines(runLines(c.record, plan, device, 1)).at(0);
        // Taking the smaller of the two sizes keeps substr in range. A line shorter than the tail
        // is then compared whole and fails rather than throwing.
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), std::string(c.tail).size())), c.tail) << line;
    }
}

TEST_F(Report, KernelFiguresOncePerKernelAndDevice) {
    // With argument types compared, the figures are one line. The next case leaves the flag false
    // and gets a second, indented line.
    KernelFigures typed{1024, 256, 64, 256};
    typed.argumentTypesCompared = true;
    EXPECT_EQ(kernelFiguresLine("Init1", device, typed),
              "kernel Init1 on device 3: private 1024 B per work-item, local 256 B per work-group, work-group size "
              "multiple 64\n");
    // A device that gives no argument types: the line under the figures says how far the signature was checked.
    EXPECT_EQ(kernelFiguresLine("Init1", device, KernelFigures{1024, 256, 64, 256}),
              "kernel Init1 on device 3: private 1024 B per work-item, local 256 B per work-group, work-group size "
              "multiple 64\n  arguments checked by count and size only: the device gives no argument types\n");
    // Vendor, driver and PCI address are all unset here, so the third line calls each of them
    // unknown and a fourth says what still tells the device apart.
    const std::vector<std::string> text = lines(deviceLine(device));
    ASSERT_EQ(text.size(), 4u) << "name on the first line, platform and memory on the second, identity on the third, "
                                  "and without a PCI address what tells the card apart on the fourth";
    // rfind with position 0 equals 0 only when the line starts with the given text, so this is a
    // prefix test.
    EXPECT_EQ(text[0].rfind("device 3: \"Tahiti\", ", 0), 0u) << text[0];
    EXPECT_EQ(text[1].rfind("  platform \"AMD Accelerated Parallel Processing\", ", 0), 0u) << text[1];
    EXPECT_EQ(text[2], "  vendor unknown, driver unknown, no PCI address from the platform");
    EXPECT_EQ(text[3], "  so told apart only by host, platform, device index and the GPU assigned");
    // Once vendor, driver and PCI address are all given, the third line lists them and the fourth
    // line is dropped, leaving three.
    DeviceInfo addressed = device;
    addressed.vendor = "Advanced Micro Devices, Inc.";
    addressed.driverVersion = "3590.0";
    addressed.pciAddress = "0000:c3:00.0";
    const std::vector<std::string> addressedText = lines(deviceLine(addressed));
    ASSERT_EQ(addressedText.size(), 3u);
    EXPECT_EQ(addressedText[2], "  Advanced Micro Devices, Inc., driver 3590.0, PCI 0000:c3:00.0");
}

TEST_F(Report, PlacementLineNamesTheHostAndUnderSlurmTheJobAndItsGpus) {
    RunPlacement placement;
    placement.host = "node7";
    // With only a host set, the line names the host alone. Each scheduler field added below
    // extends the same line.
    EXPECT_EQ(placementLine(placement), "host node7\n");
    placement.scheduler.jobId = "812";
    placement.scheduler.arrayJobId = "810";
    placement.scheduler.arrayTaskId = "2";
    // jobGpus and rocrVisibleDevices are both "1", so the expected "GPUs assigned: 1" does not
    // tell which of the two is printed.
    placement.scheduler.jobGpus = "1";
    placement.scheduler.rocrVisibleDevices = "1";
    EXPECT_EQ(placementLine(placement), "host node7, Slurm job 812 (array job 810, task 2), GPUs assigned: 1\n");
}

TEST_F(Report, FailingRunListsItsItemsCountsAndHints) {
    const std::vector<std::string> text = lines(runLines(failing(), plan, device, 1));
    // The line count is 1 header + 8 listed items + 5 more: the "more items" line, the
    // misplacement, the unwritten count, the guard overrun and the hint.
    ASSERT_EQ(text.size(), 1u + kListedMismatches + 5u);
    EXPECT_EQ(text[0].rfind("FAIL Init1 device 3", 0), 0u);
    EXPECT_TRUE(contains(text[0], "4000 of 4161 match"));
    EXPECT_EQ(text[1], "  item 14265: Word 2 expected 0xDEADBEEF got 0x5A5A5A5A (unwritten)");
    EXPECT_EQ(text[kListedMismatches], "  item 14272: Word 2 expected 0xDEADBEEF got 0x5A5A5A5A (unwritten)");
    EXPECT_EQ(text[kListedMismatches + 1], "  ... 153 more items differ");
    // Misplacement{10265, 14361} prints as item 10265 holding host item 14361.
    EXPECT_EQ(text[kListedMismatches + 2], "  item 10265 holds host item 14361");
    EXPECT_EQ(text[kListedMismatches + 3], "  150 of 4161 items unwritten");
    EXPECT_EQ(text[kListedMismatches + 4], "  wrote past the 4161 items asked for (63 guard items changed)");
    EXPECT_EQ(text[kListedMismatches + 5], "  hint: result offset kept in 16 bits?");
}

// A hint under its run and one after the runs fit 120 columns, a long one
// going on indented, with its words whole; a short one stays one line.
TEST_F(Report, HintsFitTheTerminal) {
    // Three hint lengths: one that fits a single line, and two long enough to wrap under the run
    // or after the runs.
    const std::vector<std::string> texts = {
        "result offset kept in 16 bits?",
        "items from 4096 on are missing or land on the first ones: result offset kept in 16 bits?",
        "every generated Cache passes (its 16-bit halves stay below 0x8000) and this real Cache's full-range Words "
        "fail: 16-bit Cache halves read as signed?"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        RunRecord record = failing();
        record.hints = {{HintKind::offset16Bits, text}};
        const std::string under = runLines(record, plan, device, 1);
        const std::string late = lateHintLine(record, plan, device, record.hints[0]);
        // Both the hint under the run and the late hint are checked, wrapped line by wrapped line,
        // against kTerminalColumns.
        for (const std::string& line : lines(under + late)) {
            EXPECT_LE(line.size(), kTerminalColumns) << line;
        }
        // unwrappedLines joins each indented continuation back onto the line it belongs to, so the
        // hint reappears whole as the last logical line.
        const std::vector<std::string> whole = testproc::unwrappedLines(under);
        EXPECT_EQ(whole[whole.size() - 1], "  hint: " + text);
        EXPECT_EQ(testproc::unwrappedLines(late),
                  std::vector<std::string>{"hint for Init1 on device 3, across-cache-end: " + text});
        // The late hint should take one line exactly when its text, newline included, fits in
        // kTerminalColumns + 1 characters.
        EXPECT_EQ(lines(late).size() == 1, late.size() <= kTerminalColumns + 1) << late;
    }
}

TEST_F(Report, ALimitTheDeviceDoesNotReportIsSaidToBeUnknownAtTheEndOfTheRunLine) {
    struct UnknownCase {
        const char* platform;
        std::uint64_t deviceLocal;
        std::uint64_t deviceConstant;
        CacheSpace space;
        const char* ending;  // after "multiple 64"
    };
    // A limit of 0 stands for one the device did not report. Dividing 790080 B by 12345 Items
    // gives 64 B each. A constant limit of 790079 is one byte short, so the unknown address space
    // is noted, while 790080 fits and adds nothing.
    const UnknownCase cases[] = {
        {"AMD Accelerated Parallel Processing", 0, 65536, CacheSpace::global, ""},  // AMD's own 64 KiB holds
        {"Other Vendor", 65536, 65536, CacheSpace::global, ""},
        {"Other Vendor", 0, 65536, CacheSpace::global, "; local memory limit unknown"},
        {"Other Vendor", 65536, 0, CacheSpace::global, ""},  // a __global Cache needs no constant limit
        {"Other Vendor", 65536, 0, CacheSpace::constant, "; constant buffer limit unknown"},
        {"Other Vendor", 0, 0, CacheSpace::constant, "; local memory limit unknown; constant buffer limit unknown"},
        // 12345 Items are 790080 B: over the limit, and the kernel would not say how it takes them.
        {"Other Vendor", 65536, 790079, CacheSpace::unknown,
         "; the Cache argument's address space unknown, constant buffer limit not compared"},
        {"Other Vendor", 65536, 790080, CacheSpace::unknown, ""},
    };
    for (const UnknownCase& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + std::to_string(c.deviceLocal) + " " +
                     std::to_string(c.deviceConstant) + " " + std::to_string(static_cast<int>(c.space)));
        DeviceInfo reporting = device;
        reporting.platformName = c.platform;
        reporting.localMemBytes = c.deviceLocal;
        reporting.maxConstantBytes = c.deviceConstant;
        RunRecord record = passing();
        record.kernelFigures.cacheSpace = c.space;
        const std::vector<std::string> text = lines(runLines(record, plan, reporting, 1));
        ASSERT_EQ(text.size(), 1u);
        // Whatever notes the case expects come after the rate at the very end of the run line. An
        // empty ending means the line stops at the rate.
        const std::string expectedEnd = std::string("8.32 k items/s") + c.ending;
        ASSERT_GE(text[0].size(), expectedEnd.size());
        EXPECT_EQ(text[0].substr(text[0].size() - expectedEnd.size()), expectedEnd) << text[0];
    }
}

TEST_F(Report, RefusedRunNamesTheStatusInsteadOfCounts) {
    const std::vector<std::string> text = lines(runLines(refused(), plan, device, 1));
    // A refused run still takes exactly one line, with the scenario named and the status where the
    // counts would be.
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(text[0].rfind("FAIL Init1 device 3 epoch0-tail: ", 0), 0u) << text[0];
    EXPECT_TRUE(contains(text[0], ": CL_INVALID_WORK_GROUP_SIZE (-54)"));
    EXPECT_FALSE(contains(text[0], "match"));
}

TEST_F(Report, VerdictLines) {
    RunRecord cut = passing();
    cut.interrupted = true;
    struct Case {
        std::vector<RunRecord> records;
        bool interrupted;
        const char* device;
        const char* final;
    };
    // In the final line a failing run is counted under each cause that applies, so the causes in
    // brackets need not add up to the number failed. The interrupted cases count a cut run's 4161
    // items in the item totals but not as a finished run.
    const std::vector<Case> cases = {
        {{passing(), passing()},
         false,
         "device 3 \"Tahiti\": PASS, 2 of 2 runs pass",
         "PASS: 2 runs, 8322 of 8322 items match"},
        {{passing(), failing()},
         false,
         "device 3 \"Tahiti\": FAIL, 1 of 2 runs pass",
         "FAIL: 1 of 2 runs failed (1 with wrong items, 1 wrote past the items asked for), 8161 of 8322 items match"},
        {{passing(), refused()},
         false,
         "device 3 \"Tahiti\": FAIL, 1 of 2 runs pass",
         "FAIL: 1 of 2 runs failed (1 produced no items), 4161 of 4161 items match"},
        {{passing(), cut},
         true,
         "device 3 \"Tahiti\": INTERRUPTED, 1 of 2 runs pass",
         "INTERRUPTED: 1 of 4 runs finished, 0 failed, 8322 of 8322 items match"},
        // A failure found before SIGINT stays the device's verdict; the sweep is interrupted.
        {{failing(), cut},
         true,
         "device 3 \"Tahiti\": FAIL, 0 of 2 runs pass",
         "INTERRUPTED: 1 of 4 runs finished, 1 failed, 8161 of 8322 items match"},
        // SIGINT during the last launch: every run finished and passed, the sweep still stops.
        {{passing(), passing()},
         true,
         "device 3 \"Tahiti\": PASS, 2 of 2 runs pass",
         "INTERRUPTED: 2 of 4 runs finished, 0 failed, 8322 of 8322 items match"},
    };
    // The second device is planned but has no records. That makes four planned runs in the
    // interrupted final lines, where only the first device's two exist.
    DeviceInfo secondDevice = device;
    secondDevice.index = 4;
    for (const Case& c : cases) {
        // Two runs planned on each of two devices; the records are the first device's.
        const SweepResult sweep = result(c.records, {device, secondDevice}, c.interrupted);
        EXPECT_EQ(deviceVerdictLine(device, sweep.deviceResults.at(0), sweep.runsPerDevice),
                  std::string(c.device) + "\n");
        EXPECT_EQ(finalVerdictLine(sweep), std::string(c.final) + "\n");
    }
}

// One of a thing is singular; a failing summary whose items all match says what failed instead.
TEST_F(Report, NumbersAgreeAndAFailureSaysWhatFailed) {
    // A run whose items all match but that changed one guard item still fails. The final line then
    // names the overrun as its cause, and the counts print in the singular.
    RunRecord guardOnly = passing();
    guardOnly.tally.guardItemsWritten = 1;
    const std::vector<RunRecord> one = {passing()};
    const SweepResult oneRun = result(one, {device});
    EXPECT_EQ(finalVerdictLine(oneRun), "PASS: 1 run, 4161 of 4161 items match\n");
    EXPECT_EQ(deviceVerdictLine(device, oneRun.deviceResults.at(0), 1),
              "device 3 \"Tahiti\": PASS, 1 of 1 run passes\n");
    EXPECT_EQ(finalVerdictLine(result({passing(), guardOnly}, {device})),
              "FAIL: 1 of 2 runs failed (1 wrote past the items asked for), 8322 of 8322 items match\n");
    EXPECT_TRUE(contains(runLines(guardOnly, plan, device, 1), "(1 guard item changed)"));
    RunRecord oneMore = failing();
    // Matching set to 4161 − 8 − 1 leaves 9 differing items. Eight are listed, so exactly one
    // remains for the singular "1 more item differs" line.
    oneMore.tally.matching = 4161 - kListedMismatches - 1;
    EXPECT_TRUE(contains(runLines(oneMore, plan, device, 1), "  ... 1 more item differs\n"));
    // One item in 0.5 s gives 2.00 items/s.
    EXPECT_EQ(hostReferenceLine(1, 0.5), "host reference: 1 item in 0.5 s, 2.00 items/s\n");
}

// Times in the JSON are rounded to the nanosecond of the profiling events, not
// the binary sum's last digits.
TEST_F(Report, JsonTimesToTheNanosecond) {
    RunRecord record = passing();
    record.launchSeconds = {0.0012345670000000001, 0.001038040};
    // The sum of the two launch times carries binary rounding digits, which the JSON must drop by
    // rounding to nine decimal places.
    record.kernelSeconds = record.launchSeconds[0] + record.launchSeconds[1];  // 0.0022726070000000003
    SweepResult sweep = result({record}, {device});
    // 0.1 + 0.2 is not exactly 0.3 in binary, so rounding has to bring it back to 0.3.
    sweep.host.referenceSeconds = 0.1 + 0.2;  // 0.30000000000000004
    const nlohmann::ordered_json json = sweepJson(sweep);
    const std::string text = json.dump();
    EXPECT_TRUE(contains(text, "\"kernel_seconds\":0.002272607,")) << text;
    EXPECT_TRUE(contains(text, "\"launch_seconds\":[0.001234567,0.00103804]")) << text;
    EXPECT_TRUE(contains(text, "\"reference_seconds\":0.3,")) << text;
}

TEST_F(Report, JsonHoldsEveryRunWithTypedFields) {
    RunRecord second = refused();
    second.deviceSlot = 0;
    // The refused record is placed on device slot 0 so that both runs belong to device 3.
    SweepResult sweep = result({failing(), second}, {device});
    sweep.setting.sweep.source = "kernels.cl";
    sweep.setting.sweep.kernels = {"Init1"};
    const nlohmann::ordered_json json = sweepJson(sweep);

    EXPECT_EQ(json.at("verdict"), "fail");
    EXPECT_TRUE(json.at("version").is_string());
    ASSERT_EQ(json.at("runs").size(), 2u);
    const auto& run = json.at("runs")[0];
    EXPECT_EQ(run.at("device_index"), 3);
    EXPECT_EQ(run.at("device"), "Tahiti");
    EXPECT_EQ(run.at("kernel"), "Init1");
    EXPECT_EQ(run.at("scenario"), "across-cache-end");
    // The first scenario's CacheChoice has no epoch, so it appears as null. The second scenario's
    // 0 appears as the number 0.
    EXPECT_TRUE(run.at("epoch").is_null());
    EXPECT_EQ(run.at("cache_items"), 12345);
    EXPECT_EQ(run.at("start"), 10265);
    EXPECT_EQ(run.at("count"), 4161);
    EXPECT_EQ(run.at("local_size"), 64);
    EXPECT_EQ(run.at("checked"), 4161);
    EXPECT_EQ(run.at("matching"), 4000);
    EXPECT_EQ(run.at("written_outside"), true);
    EXPECT_EQ(run.at("verdict"), "fail");
    EXPECT_TRUE(run.at("error").is_null());
    EXPECT_TRUE(run.at("kernel_seconds").is_number());
    // 4161 items over 0.5 s of kernel time is 8322, the same figure the text prints as 8.32 k.
    EXPECT_DOUBLE_EQ(run.at("items_per_second").get<double>(), 4161 / 0.5);
    EXPECT_TRUE(json.at("runs")[1].at("items_per_second").is_null()) << "a run that produced nothing has no rate";
    const auto& mismatch = run.at("first_mismatches")[0];
    EXPECT_EQ(mismatch.at("item"), 14265);
    EXPECT_EQ(mismatch.at("word"), 2);
    EXPECT_EQ(mismatch.at("expected"), "0xDEADBEEF");
    EXPECT_EQ(mismatch.at("got"), "0x5A5A5A5A");
    EXPECT_EQ(run.at("hints")[0], "result offset kept in 16 bits?");
    EXPECT_EQ(run.at("misplaced").at("item"), 10265);
    EXPECT_EQ(run.at("misplaced").at("holds"), 14361);
    EXPECT_TRUE(json.at("runs")[1].at("misplaced").is_null());

    const auto& failed = json.at("runs")[1];
    EXPECT_EQ(failed.at("epoch"), 0);
    EXPECT_EQ(failed.at("checked"), 0);
    EXPECT_EQ(failed.at("error"), "CL_INVALID_WORK_GROUP_SIZE (-54)");
    EXPECT_EQ(failed.at("verdict"), "fail");

    EXPECT_EQ(json.at("devices")[0].at("verdict"), "fail");
    EXPECT_EQ(sweepJson(result({passing()}, {device})).at("verdict"), "pass");

    // With several devices, each has the verdict of its own runs.
    RunRecord onSecond = failing();
    // The failing record moves to slot 1. The device_index check below expects 4, the index of the
    // device in that slot.
    onSecond.deviceSlot = 1;
    DeviceInfo secondDevice = device;
    secondDevice.index = 4;
    const nlohmann::ordered_json rig = sweepJson(result({passing(), onSecond}, {device, secondDevice}));
    EXPECT_EQ(rig.at("verdict"), "fail");
    EXPECT_EQ(rig.at("devices")[0].at("verdict"), "pass");
    EXPECT_EQ(rig.at("devices")[1].at("verdict"), "fail");
    EXPECT_EQ(rig.at("runs")[1].at("device_index"), 4);
    // A sweep interrupted with only passing runs has the top verdict "interrupted" rather than
    // "pass".
    EXPECT_EQ(sweepJson(result({passing()}, {device}, true)).at("verdict"), "interrupted");
}

// The text's device lines and the JSON's device verdicts come from the one rule,
// interrupted sweeps included.
TEST_F(Report, TextAndJsonGiveEachDeviceTheSameVerdict) {
    // The cut run is on the second device, so that device alone is "interrupted" while the first
    // device's finished runs pass.
    RunRecord cut = passing();
    cut.interrupted = true;
    cut.deviceSlot = 1;
    RunRecord secondPassing = passing();
    secondPassing.run = 1;
    RunRecord failingOnSecond = failing();
    // In the second case the sweep is interrupted but the second device failed. The device keeps
    // "fail", and only the top verdict says "interrupted".
    failingOnSecond.deviceSlot = 1;
    DeviceInfo secondDevice = device;
    secondDevice.index = 4;
    const struct Case {
        std::vector<RunRecord> records;
        bool interrupted;
        const char* first;
        const char* second;
    } cases[] = {
        {{passing(), secondPassing, cut}, true, "pass", "interrupted"},
        {{passing(), secondPassing, failingOnSecond}, true, "pass", "fail"},
        {{passing(), failingOnSecond}, false, "pass", "fail"},
    };
    for (const Case& c : cases) {
        const SweepResult sweep = result(c.records, {device, secondDevice}, c.interrupted);
        const nlohmann::ordered_json json = sweepJson(sweep);
        EXPECT_EQ(json.at("devices")[0].at("verdict"), c.first);
        EXPECT_EQ(json.at("devices")[1].at("verdict"), c.second);
        const std::string firstLine = deviceVerdictLine(device, sweep.deviceResults.at(0), sweep.runsPerDevice);
        const std::string secondLine = deviceVerdictLine(secondDevice, sweep.deviceResults.at(1), sweep.runsPerDevice);
        // Each device's text line must carry the JSON's verdict word in capitals, as in ": PASS,
        // ".
        for (auto [line, word] : {std::pair{firstLine, std::string(c.first)}, {secondLine, std::string(c.second)}}) {
            std::string label;
            // Subtracting 'a' and adding 'A' raises only lowercase ASCII letters. That covers the
            // three verdict words pass, fail and interrupted.
            for (char letter : word)
                label += static_cast<char>(letter - 'a' + 'A');
            EXPECT_TRUE(contains(line, ": " + label + ", ")) << line << " for " << word;
        }
        // When interrupted, the top verdict is "interrupted" even though a device failed.
        // Otherwise a failed device makes it "fail".
        EXPECT_EQ(json.at("verdict"), c.interrupted ? "interrupted" : "fail");
    }
}

}  // namespace
}  // namespace kernelsweep

namespace kernelsweep {
namespace {

// MismatchRanges groups failing items into runs of one kind, up to a limit. rangesLine prints the
// first four ranges and counts the rest, and says when gaps were joined to stay within the limit.
TEST(RangesLine, ListsTheFirstRangesAndSaysWhenCoarsened) {
    struct Case {
        std::vector<std::pair<std::uint32_t, MismatchKind>> failures;
        std::size_t maxRanges;
        std::string line;
    };
    // Ten wrong items, 0, 4 and so on up to 36, with three passing items between each pair, so no
    // two are adjacent.
    std::vector<std::pair<std::uint32_t, MismatchKind>> scattered;
    for (std::uint32_t item = 0; item < 40; item += 4)
        scattered.push_back({item, MismatchKind::wrong});
    // An empty collection prints nothing. Adjacent items of one kind share a range (7 and 8), and
    // a change of kind starts a new one (9). In the coarsened case, 10 of 37 means 10 failing
    // items over the 37 items from 0 to 36.
    const std::vector<Case> cases = {
        {{}, 16, ""},
        {{{7, MismatchKind::wrong}, {8, MismatchKind::wrong}, {9, MismatchKind::unwritten}},
         16,
         "  failing ranges: wrong 7..8 (2), unwritten 9..9 (1)\n"},
        {{{20, MismatchKind::writtenOutside}}, 16, "  failing ranges: written outside 20..20 (1)\n"},
        {scattered, 16,
         "  failing ranges: wrong 0..0 (1), wrong 4..4 (1), wrong 8..8 (1), wrong 12..12 (1), ... 6 more\n"},
        // The fifth range passes the limit of 4: ranges 2 apart stay, 4 apart (3 items between) join,
        // and the later items join at that distance.
        {scattered, 4, "  failing ranges: wrong 0..36 (10 of 37); coarsened: gaps under 4 items joined\n"},
    };
    for (const Case& c : cases) {
        // Items are added in ascending order, as a sweep's checker would find them.
        MismatchRanges ranges(c.maxRanges);
        for (const auto& [item, kind] : c.failures)
            ranges.add(item, kind);
        EXPECT_EQ(rangesLine(ranges), c.line);
    }
}

}  // namespace
}  // namespace kernelsweep
