// The speed figures as the reader gets them: the table and comparison lines
// after repeated passes, their JSON, and the closing line on who set the pace.

#include "kernelsweep/report/speed_report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "kernelsweep/report/json_report.h"

namespace kernelsweep {
namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream stream(line);
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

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
        plan = planSweep(scenarios, {"Init1", "Init2"}, 5);
        devices.resize(1);
        devices[0].index = 3;
        devices[0].computeUnits = 4;
        // Init1 at 100000 items/s on every pass; Init2 1.69 to 1.78 times as fast.
        const double ratios[] = {1.69, 1.73, 1.78, 1.70, 1.75};
        for (unsigned pass = 0; pass < 5; ++pass) {
            passes.push_back(passOf("Init1", 0, pass, 100000, 1.0, 1000));
            passes.push_back(passOf("Init2", 0, pass, 100000, 1.0 / ratios[pass], 1000));
            passes.push_back(passOf("Init1", 1, pass, 64, 0.0004, 1));  // one work-group: launch overhead
            passes.push_back(passOf("Init2", 1, pass, 64, 0.0002, 1));
        }
        speed = summarizeSpeed(passes, {"Init1", "Init2"});
    }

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
    const std::vector<std::string> lines = linesOf(speedLines(speed, plan, devices, 5, false));
    ASSERT_EQ(lines.size(), 7u) << speedLines(speed, plan, devices, 5, false);
    EXPECT_EQ(lines[0], "speed in items/s, over 5 passes:");
    EXPECT_EQ(wordsOf(lines[1]),
              (std::vector<std::string>{"device", "kernel", "scenario", "passes", "min", "median", "max", "spread"}));
    EXPECT_EQ(wordsOf(lines[2]), (std::vector<std::string>{"3", "Init1", "across-cache-end", "5", "100", "k", "100",
                                                           "k", "100", "k", "0.0%"}));
    EXPECT_EQ(wordsOf(lines[3]), (std::vector<std::string>{"3", "Init2", "across-cache-end", "5", "169", "k", "173",
                                                           "k", "178", "k", "5.2%"}));
    for (std::size_t row = 2; row <= 3; ++row)
        EXPECT_EQ(lines[row].find("too short"), std::string::npos) << lines[row];
    // The one-work-group launches are shown, marked, and compared with nothing.
    for (std::size_t row = 4; row <= 5; ++row) {
        EXPECT_NE(lines[row].find("kernelcheck-launch"), std::string::npos) << lines[row];
        EXPECT_NE(lines[row].find("too short to time"), std::string::npos) << lines[row];
    }
    EXPECT_EQ(lines[6], "Init2: 1.73\u00d7 Init1 (1.69\u20131.78) on across-cache-end, 5 passes");
    // The columns line up: every row's kernel column starts where its heading does.
    for (std::size_t row = 2; row <= 5; ++row)
        EXPECT_EQ(lines[row].find("Init"), lines[1].find("kernel")) << lines[row];
}

TEST_F(SpeedFromKnownPasses, InterruptedHeadingSaysTheFiguresCoverFinishedPasses) {
    const std::string text = speedLines(speed, plan, devices, 8, true);
    EXPECT_EQ(linesOf(text)[0], "speed in items/s, over the passes that finished of 8 planned (interrupted):");
    EXPECT_EQ(speedLines(SpeedSummary{}, plan, devices, 5, false), "") << "nothing without rows";
}

TEST_F(SpeedFromKnownPasses, JsonSpeedAndComparisons) {
    SweepResult result;
    result.setting.repeat = 5;
    result.plan = plan;
    result.devices = devices;
    result.speed = speed;
    settleResult(result);
    const nlohmann::ordered_json json = sweepJson(result);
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
}

SweepPace paceOf(double devicesWaited, double hostWaited) {
    SweepPace pace;
    pace.devicesWaited = devicesWaited;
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
        double devicesWaited, hostWaited;
        const char* line;
        const char* bound;
    };
    const Case cases[] = {
        {2.31, 0.02,
         "host-bound: the devices waited 2.31 s for the host's items, the host 0.02 s for the devices;\n  the host "
         "derives 1.70 M items/s on 2 cores\n",
         "host"},
        {0, 1.2,
         "device-bound: the devices waited 0 s for the host's items, the host 1.2 s for the devices;\n  device 0 "
         "checks "
         "80.4 k items/s, device 2 checks 1.50 M items/s\n",
         "device"},
    };
    for (const Case& c : cases) {
        const SweepPace pace = paceOf(c.devicesWaited, c.hostWaited);
        EXPECT_EQ(paceLine(pace, devices), c.line);
        const nlohmann::ordered_json json = paceJson(pace, devices);
        EXPECT_EQ(json["bound"], c.bound);
        EXPECT_EQ(json["devices_waited_seconds"], c.devicesWaited);
        EXPECT_EQ(json["host_waited_seconds"], c.hostWaited);
        EXPECT_EQ(json["host_items_per_second"], 1700000.0);
        EXPECT_EQ(json["host_cores"], 2);
        EXPECT_EQ(json["devices"][1]["device_index"], 2);
        EXPECT_EQ(json["devices"][1]["items_per_second"], 1500000.0);
    }
}

}  // namespace
}  // namespace kernelsweep
