// The speed figures as the reader gets them: the table and comparison lines
// after repeated passes, their JSON, and the closing line on who set the pace.

#include "kernelsweep/report/speed_report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernelsweep/report/json_report.h"

namespace kernelsweep {
namespace {

// Splits on newlines with getline, so a trailing newline adds no empty last line, and an empty
// text gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Splits on runs of whitespace, so column padding does not matter and "100 k" counts as two words.
std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream stream(line);
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// rateFigure keeps three significant digits and moves to k or M past a thousand: 109166 gives "109
// k" and 1.7e6 gives "1.70 M", keeping the trailing zero. ratioText keeps every integer digit
// (80412 stays "80412") and rounds only smaller values to three digits, as 0.9977 gives "0.998".
TEST(SpeedReport, RatesAndRatiosToThreeDigits) {
    struct Case {
        double value;
        const char* rate;
        const char* ratio;
    };
    for (const Case& c :
         {Case{512, "512", "512"}, Case{45.27, "45.3", "45.3"}, Case{65800, "65.8 k", "65800"},
          Case{80412, "80.4 k", "80412"}, Case{109166, "109 k", "109166"}, Case{1.7e6, "1.70 M", "1700000"},
          Case{1.73, "1.73", "1.73"}, Case{0.9977, "0.998", "0.998"}}) {
        EXPECT_EQ(rateFigure(c.value), c.rate) << c.value;
        EXPECT_EQ(ratioText(c.value), c.ratio) << c.value;
    }
}

class SpeedFromKnownPasses : public ::testing::Test {
  protected:
    SpeedFromKnownPasses() {
        const std::vector<Scenario> scenarios = {
            Scenario{"across-cache-end", "", CacheChoice{std::nullopt, 12345}, 10265, 4161, 64},
            Scenario{"kernelcheck-launch", "", CacheChoice{std::nullopt, 12345}, 0, 64, 64}};
        // Two scenarios by two kernels give the four table rows.
        plan = planSweep(scenarios, {"Init1", "Init2"}, 5);
        devices.resize(1);
        // Index 3 is what the device column and device_index show. passOf copies the 4 compute
        // units into each pass.
        devices[0].index = 3;
        devices[0].computeUnits = 4;
        // Init1 at 100000 items/s on every pass; Init2 1.69 to 1.78 times as fast.
        const double ratios[] = {1.69, 1.73, 1.78, 1.70, 1.75};
        // Init1 derives 100000 items in 1 s on every pass, so 100000 items/s. Init2 takes 1/ratio
        // s, so its rates are 169k, 173k, 178k, 170k and 175k, with 173k the median.
        for (unsigned pass = 0; pass < 5; ++pass) {
            passes.push_back(passOf("Init1", 0, pass, 100000, 1.0, 1000));
            passes.push_back(passOf("Init2", 0, pass, 100000, 1.0 / ratios[pass], 1000));
            // 64 items in one work-group on the second scenario: these rows are marked too short
            // to time and take part in no comparison.
            passes.push_back(passOf("Init1", 1, pass, 64, 0.0004, 1));  // one work-group: launch overhead
            passes.push_back(passOf("Init2", 1, pass, 64, 0.0002, 1));
        }
        speed = summarizeSpeed(passes, {"Init1", "Init2"});
    }

    // Builds one pass's figures, copying the device's compute units into it.
    PassSpeed passOf(const char* kernel, std::size_t scenario, unsigned pass, std::uint64_t items, double seconds,
                     std::uint64_t workGroups) const {
        PassSpeed speed;
        speed.kernel = kernel;
        speed.scenario = scenario;
        speed.pass = pass;
        speed.items = items;
        speed.kernelSeconds = seconds;
        speed.workGroups = workGroups;
        speed.computeUnits = devices[0].computeUnits;
        return speed;
    }

    SweepPlan plan;
    std::vector<DeviceInfo> devices;
    std::vector<PassSpeed> passes;
    SpeedSummary speed;
};

TEST_F(SpeedFromKnownPasses, TableThenOneComparisonLinePerScenario) {
    // Five passes planned and not interrupted. That gives eight lines: heading, column headings,
    // four rows, the comparison and its pass-by-pass line.
    const std::vector<std::string> lines = linesOf(speedLines(speed, plan, devices, 5, false));
    ASSERT_EQ(lines.size(), 8u) << speedLines(speed, plan, devices, 5, false);
    EXPECT_EQ(lines[0], "speed in items/s, over 5 passes:");
    EXPECT_EQ(wordsOf(lines[1]), (std::vector<std::string>{"device", "kernel", "scenario", "passes", "min", "median",
                                                           "max", "\u03c3", "spread"}));
    // Five equal rates give σ 0 and a spread of 0.0%.
    EXPECT_EQ(wordsOf(lines[2]), (std::vector<std::string>{"3", "Init1", "across-cache-end", "5", "100", "k", "100",
                                                           "k", "100", "k", "0", "0.0%"}));
    // σ comes from deviations −4, 0, 5, −3 and 2 k around the mean of 173k: the squares sum to 54,
    // 54/4 is 13.5, and its root is 3.67 k. Spread is (178k − 169k) / 173k = 5.2%.
    EXPECT_EQ(wordsOf(lines[3]), (std::vector<std::string>{"3", "Init2", "across-cache-end", "5", "169", "k", "173",
                                                           "k", "178", "k", "3.67", "k", "5.2%"}));
    for (std::size_t row = 2; row <= 3; ++row)
        EXPECT_EQ(lines[row].find("too short"), std::string::npos) << lines[row];
    // The one-work-group launches are shown, marked, and compared with nothing.
    for (std::size_t row = 4; row <= 5; ++row) {
        EXPECT_NE(lines[row].find("kernelcheck-launch"), std::string::npos) << lines[row];
        EXPECT_NE(lines[row].find("too short to time"), std::string::npos) << lines[row];
    }
    // Five passes reach 93.75 % at best: the ratio and its spread, no verdict, and why.
    EXPECT_EQ(lines[6],
              "Init2: 1.73\u00d7 Init1 on across-cache-end, 5 passes: no verdict (5 passes give at most 93.75 %; "
              "95 % needs 6)");
    // The ratios are the Init2 rates over 100000, so their σ is 3.67 k / 100 k = 0.0367.
    EXPECT_EQ(lines[7],
              "  pass by pass: median 1.73, 93.75 % interval 1.69\u20131.78; least 1.69, greatest 1.78, \u03c3 0.0367");
    // The columns line up on a terminal: every row's kernel and spread start where their headings do
    // (σ in the heading takes two bytes and one column).
    const auto column = [](const std::string& line, std::size_t byte) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < byte; ++i)
            count += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
        return count;
    };
    for (std::size_t row = 2; row <= 5; ++row) {
        EXPECT_EQ(lines[row].find("Init"), lines[1].find("kernel")) << lines[row];
        // The spread figure starts one past the last space before its '%'.
        const std::size_t spreadAt = lines[row].rfind(' ', lines[row].find('%')) + 1;
        EXPECT_EQ(column(lines[row], spreadAt), column(lines[1], lines[1].find("spread")))
            << lines[1] << "\n" << lines[row];
    }
}

// Six passes reach 96.88 %: a verdict. Kernels that ran at different launch
// shapes are compared all the same, with the shapes named; a pass that stands
// out is warned of.
TEST_F(SpeedFromKnownPasses, SixPassesGiveAVerdictAndDifferentShapesAreNamed) {
    std::vector<PassSpeed> six;
    const double ratios[] = {1.69, 1.73, 1.78, 1.70, 1.75, 1.72};
    for (unsigned pass = 0; pass < 6; ++pass) {
        // Init1's last pass takes 3 s instead of 1 s.
        PassSpeed init1 = passOf("Init1", 0, pass, 100000, pass == 5 ? 3.0 : 1.0, 1000);
        init1.localSize = 256;
        // Init2's time is Init1's divided by the pass's ratio, so the paired ratio is unchanged
        // even on the slow pass.
        PassSpeed init2 = passOf("Init2", 0, pass, 100000, init1.kernelSeconds / ratios[pass], 1000);
        // Init2 runs at local 64, declared by the kernel, and Init1 at 256 undeclared. The
        // differing shapes add the ninth line.
        init2.localSize = 64;
        init2.localDeclared = true;
        six.push_back(init1);
        six.push_back(init2);
    }
    const SpeedSummary summary = summarizeSpeed(six, {"Init1", "Init2"});
    const std::string text = speedLines(summary, plan, devices, 6, false);
    const std::vector<std::string> lines = linesOf(text);
    // The slow last pass slowed both kernels: each row warns of it, and the ratios, paired by pass, stay steady.
    ASSERT_EQ(lines.size(), 9u) << text;
    EXPECT_EQ(lines[4],
              "warning: Init1 on across-cache-end: 1 of 6 passes stands out (modified Z-score over 3.5): a busy "
              "machine?");
    EXPECT_EQ(lines[5].rfind("warning: Init2 on across-cache-end: 1 of 6 passes stands out", 0), 0u) << lines[5];
    // The median rates' ratio is 1.715 (the slow pass pulls both medians); the pass-by-pass median leads.
    EXPECT_EQ(lines[6], "Init2: 1.73\u00d7 Init1 on across-cache-end, 6 passes: faster") << text;
    // The paired ratios sorted are 1.69, 1.70, 1.72, 1.73, 1.75 and 1.78; the median (1.72 + 1.73)
    // / 2 = 1.725 prints as 1.73. Their mean is 1.7283 and their squared deviations sum to
    // 0.00548, so σ = √(0.00548 / 5) = 0.0331.
    EXPECT_EQ(lines[7],
              "  pass by pass: median 1.73, 96.88 % interval 1.69\u20131.78; least 1.69, greatest 1.78, \u03c3 0.0331");
    EXPECT_EQ(lines[8], "  launch shapes differ: Init2 at local 64 (reqd_work_group_size), Init1 at 256");
    // Counted in bytes, each line stays within 120.
    for (const std::string& line : lines)
        EXPECT_LE(line.size(), 120u) << line;

    SweepResult result;
    result.setting.sweep.repeat = 6;
    result.plan = plan;
    result.devices = devices;
    result.speed = summary;
    // Both JSON tests call settleResult on the filled result before sweepJson.
    settleResult(result);
    const nlohmann::ordered_json json = sweepJson(result);
    ASSERT_EQ(json["comparisons"].size(), 1u);
    const auto& c = json["comparisons"][0];
    EXPECT_EQ(c["verdict"], "faster");
    EXPECT_EQ(c["no_verdict_because"], nullptr);
    EXPECT_NEAR(c["interval"]["low"].get<double>(), 1.69, 1e-12);
    EXPECT_NEAR(c["interval"]["high"].get<double>(), 1.78, 1e-12);
    EXPECT_DOUBLE_EQ(c["interval"]["confidence"].get<double>(), 0.96875);
    EXPECT_NEAR(c["ratio_sigma"].get<double>(), 0.03311595788538614, 1e-12);
    EXPECT_EQ(c["local_size"], 64);
    EXPECT_EQ(c["local_size_declared_by_kernel"], true);
    EXPECT_EQ(c["baseline_local_size"], 256);
    EXPECT_EQ(c["baseline_local_size_declared_by_kernel"], false);
    EXPECT_EQ(c["shapes_differ"], true);
    // speed[0] is Init1's row, which holds the slow pass as its one outlier.
    EXPECT_EQ(json["speed"][0]["outliers"], 1);
    EXPECT_EQ(c["outliers"], 0) << "the ratios, paired by pass, have none";
    EXPECT_EQ(json["speed"][0]["local_size"], 256);
}

TEST_F(SpeedFromKnownPasses, InterruptedHeadingSaysTheFiguresCoverFinishedPasses) {
    // Eight passes planned and the run interrupted: the heading says the figures cover only the
    // passes that finished.
    const std::string text = speedLines(speed, plan, devices, 8, true);
    EXPECT_EQ(linesOf(text)[0], "speed in items/s, over the passes that finished of 8 planned (interrupted):");
    EXPECT_EQ(speedLines(SpeedSummary{}, plan, devices, 5, false), "") << "nothing without rows";
}

TEST_F(SpeedFromKnownPasses, JsonSpeedAndComparisons) {
    SweepResult result;
    result.setting.sweep.repeat = 5;
    result.plan = plan;
    result.devices = devices;
    result.speed = speed;
    settleResult(result);
    const nlohmann::ordered_json json = sweepJson(result);
    // Four rows: Init1 then Init2 for across-cache-end, then the same for kernelcheck-launch,
    // whose rows are the too-short ones.
    ASSERT_EQ(json["speed"].size(), 4u);
    const auto& init2 = json["speed"][1];
    EXPECT_EQ(init2["device_index"], 3);
    EXPECT_EQ(init2["kernel"], "Init2");
    EXPECT_EQ(init2["scenario"], "across-cache-end");
    EXPECT_EQ(init2["passes"], 5);
    EXPECT_NEAR(init2["items_per_second"]["min"].get<double>(), 169000, 1e-6);
    EXPECT_NEAR(init2["items_per_second"]["median"].get<double>(), 173000, 1e-6);
    EXPECT_NEAR(init2["items_per_second"]["max"].get<double>(), 178000, 1e-6);
    EXPECT_EQ(init2["too_short_to_time"], false);
    EXPECT_EQ(json["speed"][2]["too_short_to_time"], true);

    // One comparison, since the too-short scenario is compared with nothing.
    ASSERT_EQ(json["comparisons"].size(), 1u);
    const auto& c = json["comparisons"][0];
    EXPECT_EQ(c["device_index"], 3);
    EXPECT_EQ(c["scenario"], "across-cache-end");
    EXPECT_EQ(c["kernel"], "Init2");
    EXPECT_EQ(c["baseline"], "Init1");
    EXPECT_NEAR(c["ratio_median"].get<double>(), 1.73, 1e-12);
    EXPECT_NEAR(c["ratio_min"].get<double>(), 1.69, 1e-12);
    EXPECT_NEAR(c["ratio_max"].get<double>(), 1.78, 1e-12);
    EXPECT_EQ(c["passes"], 5);
    // Five passes leave the verdict null and give the reason as text.
    EXPECT_EQ(c["verdict"], nullptr);
    EXPECT_EQ(c["no_verdict_because"], "5 passes give at most 93.75 %; 95 % needs 6");
    EXPECT_DOUBLE_EQ(c["interval"]["confidence"].get<double>(), 0.9375);
    EXPECT_EQ(c["shapes_differ"], false);
}

// The host derives 3400000 items in 2 s, which is 1.70 M items/s. The device works give 804000 /
// 10 = 80.4 k and 1500000 / 1 = 1.50 M items/s. Their first fields 0 and 1 are positions in the
// devices list, shown by their indexes 0 and 2.
SweepPace paceOf(double devicesWaited, double hostWaited, double cacheWaited = 0) {
    SweepPace pace;
    pace.devicesWaited = devicesWaited;
    pace.cacheWaited = cacheWaited;
    pace.hostWaited = hostWaited;
    pace.hostItems = 3400000;
    pace.hostSeconds = 2;
    pace.hostCores = 2;
    pace.devices = {DeviceWork{0, 804000, 10}, DeviceWork{1, 1500000, 1}};
    return pace;
}

TEST(PaceLine, HostBoundGivesTheHostsRateDeviceBoundTheDevices) {
    std::vector<DeviceInfo> devices(2);
    devices[0].index = 0;
    devices[1].index = 2;
    struct Case {
        double devicesWaited, hostWaited, cacheWaited;
        const char* line;
        const char* bound;
    };
    // In these cases the sweep is host-bound when the item wait plus the Cache wait exceeds the
    // host's wait: 0.5 + 0.4 > 0.8 is host-bound, 0.5 + 0.004 < 0.8 is device-bound. The Cache
    // line shows at 0.1 s or more, or when it tipped the bound. It adds "most of their wait" when
    // the Cache wait exceeds the item wait.
    const Case cases[] = {
        {2.31, 0.02, 0,
         "host-bound: the devices waited 2.31 s for the host's items, the host 0.02 s for the devices;\n  the host "
         "derives 1.70 M items/s on 2 cores\n",
         "host"},
        // The wait for the host's Cache (an epoch's, built once) is not blamed on its items.
        {0.14, 0.02, 1.2,
         "host-bound: the devices waited 0.14 s for the host's items, the host 0.02 s for the devices;\n  the devices "
         "also waited 1.2 s for the host to build its Caches, most of their wait;\n  the host derives 1.70 M items/s "
         "on 2 cores\n",
         "host"},
        // Items and Caches together outweigh the host's wait, though neither alone does.
        {0.5, 0.8, 0.4,
         "host-bound: the devices waited 0.5 s for the host's items, the host 0.8 s for the devices;\n  the devices "
         "also waited 0.4 s for the host to build its Caches;\n  the host derives 1.70 M items/s on 2 cores\n",
         "host"},
        // A generated Cache's build of a few milliseconds is no news: the JSON alone keeps it.
        {0.5, 0.8, 0.004,
         "device-bound: the devices waited 0.5 s for the host's items, the host 0.8 s for the devices;\n  device 0 "
         "checks 80.4 k items/s, device 2 checks 1.50 M items/s\n",
         "device"},
        // Unless it is what made the sweep host-bound.
        {0.001, 0.002, 0.004,
         "host-bound: the devices waited 0.001 s for the host's items, the host 0.002 s for the devices;\n  the "
         "devices also waited 0.004 s for the host to build its Caches, most of their wait;\n  the host derives "
         "1.70 M items/s on 2 cores\n",
         "host"},
        // A tenth of a second is worth its line even when the items' wait was longer.
        {2.31, 0.02, 0.1,
         "host-bound: the devices waited 2.31 s for the host's items, the host 0.02 s for the devices;\n  the "
         "devices also waited 0.1 s for the host to build its Caches;\n  the host derives 1.70 M items/s on 2 "
         "cores\n",
         "host"},
        {0, 1.2, 0,
         "device-bound: the devices waited 0 s for the host's items, the host 1.2 s for the devices;\n  device 0 "
         "checks "
         "80.4 k items/s, device 2 checks 1.50 M items/s\n",
         "device"},
    };
    // The JSON keeps all three waits as given, including a Cache wait the line leaves out.
    for (const Case& c : cases) {
        const SweepPace pace = paceOf(c.devicesWaited, c.hostWaited, c.cacheWaited);
        EXPECT_EQ(paceLine(pace, devices), c.line);
        const nlohmann::ordered_json json = paceJson(pace, devices);
        EXPECT_EQ(json["bound"], c.bound);
        EXPECT_EQ(json["devices_waited_seconds"], c.devicesWaited);
        EXPECT_EQ(json["host_waited_seconds"], c.hostWaited);
        EXPECT_EQ(json["cache_waited_seconds"], c.cacheWaited);
        EXPECT_EQ(json["host_items_per_second"], 1700000.0);
        EXPECT_EQ(json["host_cores"], 2);
        EXPECT_EQ(json["devices"][1]["device_index"], 2);
        EXPECT_EQ(json["devices"][1]["items_per_second"], 1500000.0);
    }
}

}  // namespace
}  // namespace kernelsweep
