// The search's reporters heard through the Reporter interface: the text
// lines and the JSON name each verdict and count as the settled result holds
// them, the dataset sweep's device line included; a search that stops before
// its first run leaves an error document and page in the files.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "kernelsweep/report/search_json.h"
#include "kernelsweep/report/search_reporters.h"
#include "temp_dir.h"
#include "text_lines.h"

namespace kernelsweep {
namespace {

using testproc::linesStarting;

SearchRun runOn(std::size_t slot, std::uint64_t missed) {
    SearchRun run;
    run.deviceSlot = slot;
    run.deviceIndex = static_cast<unsigned>(slot);
    run.kernel = "Search";
    run.scenario.name = "uniform-header";
    run.scenario.count = 4096;
    SearchTally& tally = run.record.tally;
    tally.launches = 1;
    tally.searched = tally.verifiedNonces = 4096;
    tally.expected = 256;
    tally.reported = tally.reportedRight = tally.foundCount = 256 - missed;
    tally.missedCount = missed;
    return run;
}

// Two devices: device 0's search passes but its dataset kernel built one item
// wrong; device 1's search misses a solution.
SweepResult settledSweep(bool interrupted) {
    SweepResult result;
    result.setting.sweep.source = "search.cl";
    result.setting.sweep.kernels = {"Search", "BuildDataset"};
    result.setting.datasetKernel = "BuildDataset";
    result.devices.resize(2);
    result.devices[0].name = "gpu0";
    result.devices[1].index = 1;
    result.devices[1].name = "gpu1";
    result.searchRuns = {runOn(0, 0), runOn(1, 1)};
    DatasetBuild build;
    build.kernel = "BuildDataset";
    build.items = 32768;
    build.matching = 32767;
    build.firstDiffering = {12345};
    result.datasetsBuilt = {build};
    result.interrupted = interrupted;
    settleSearchResult(result);
    return result;
}

std::string textReport(const SweepResult& result) {
    std::FILE* out = std::tmpfile();
    SearchTextReporter reporter(out);
    reporter.begin(result);
    reporter.searchScenarioBegins(result, result.searchRuns[0].scenario);
    reporter.datasetBuilt(result, result.datasetsBuilt[0]);
    for (const SearchRun& run : result.searchRuns)
        reporter.searchRunFinished(result, run);
    EXPECT_EQ(reporter.end(result), "");
    std::string text(static_cast<std::size_t>(std::ftell(out)), '\0');
    std::rewind(out);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), out), text.size());
    std::fclose(out);
    return text;
}

TEST(SearchReporters, TheTextNamesEveryVerdictAsSettled) {
    const struct Case {
        bool interrupted;
        const char* finalLine;
    } cases[] = {{false, "FAIL: 1 of 2 search runs pass"}, {true, "INTERRUPTED: 1 of 2 search runs pass"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finalLine);
        const std::string text = textReport(settledSweep(c.interrupted));
        EXPECT_EQ(
            linesStarting(text, "kernelsweep --search: search.cl, kernels Search, dataset from BuildDataset, ").size(),
            1u)
            << text;
        EXPECT_EQ(linesStarting(text,
                                "FAIL dataset by BuildDataset on device 0: 32767 of 32768 items match the "
                                "host's; first differing: 12345")
                      .size(),
                  1u)
            << text;
        EXPECT_EQ(linesStarting(text, "PASS Search on device 0, uniform-header: ").size(), 1u) << text;
        EXPECT_EQ(linesStarting(text, "FAIL Search on device 1, uniform-header: ").size(), 1u) << text;
        // A wrong item or solution fails its device even in a sweep cut short.
        EXPECT_EQ(linesStarting(text, "device 0 \"gpu0\": FAIL, 1 of 1 run passes").size(), 1u) << text;
        EXPECT_EQ(linesStarting(text, "device 1 \"gpu1\": FAIL, 0 of 1 run passes").size(), 1u) << text;
        EXPECT_EQ(linesStarting(text, c.finalLine).size(), 1u) << text;
    }
}

TEST(SearchReporters, TheDocumentNamesEveryVerdictAsSettled) {
    const nlohmann::json document = nlohmann::json::parse(searchJson(settledSweep(true)));
    EXPECT_EQ(document["verdict"], "interrupted");
    EXPECT_EQ(document["devices"][0]["verdict"], "fail");
    EXPECT_EQ(document["devices"][1]["verdict"], "fail");
    EXPECT_EQ(document["datasets_built"][0]["verdict"], "fail");
    EXPECT_EQ(document["runs"][0]["verdict"], "pass");
    EXPECT_EQ(document["runs"][1]["verdict"], "fail");
}

// A stop before the first run (a kernel that does not build, a device that
// cannot be set up) still writes each file the command line names: the JSON
// an error document of kind "search" with the stop's line, the build log and
// the devices known by then, the page the same error and log.
TEST(SearchReporters, AStopBeforeAnyRunLeavesAnErrorDocumentAndPage) {
    const struct Case {
        const char* message;
        const char* buildLog;
        std::size_t devices;
    } cases[] = {
        {"CL_BUILD_PROGRAM_FAILURE building search.cl", "search.cl:3:5: error: use of undeclared identifier", 0},
        {"the dataset of 238.4 GiB is larger than the largest allocation of device gpu0, 4 GiB", "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        SweepResult result = settledSweep(false);
        result.searchRuns.clear();
        result.datasetsBuilt.clear();
        result.devices.resize(c.devices);
        testproc::TempDir dir;
        const auto ready = [&](const std::string& name) {
            auto file = std::make_unique<ReportFile>();
            std::string reason;
            EXPECT_TRUE(file->open(dir.file(name), reason)) << reason;
            return file;
        };
        const std::unique_ptr<Reporter> json = searchJsonReporter(ready("out.json"));
        const std::unique_ptr<Reporter> page = searchHtmlReporter(ready("page.html"));
        const SweepStop stop{c.message, c.buildLog};
        EXPECT_EQ(json->stoppedBeforeRuns(result, stop), "");
        EXPECT_EQ(page->stoppedBeforeRuns(result, stop), "");

        const nlohmann::json document = nlohmann::json::parse(testproc::readFile(dir.file("out.json")));
        EXPECT_EQ(document["kind"], "search");
        EXPECT_EQ(document["verdict"], "error");
        EXPECT_EQ(document["error"], c.message);
        if (*c.buildLog)
            EXPECT_EQ(document["build_log"], c.buildLog);
        else
            EXPECT_TRUE(document["build_log"].is_null()) << document["build_log"];
        EXPECT_EQ(document["source"], "search.cl");
        EXPECT_EQ(document["kernels"], nlohmann::json::array({"Search", "BuildDataset"}));
        EXPECT_EQ(document["devices"].size(), c.devices);

        const std::string html = testproc::readFile(dir.file("page.html"));
        EXPECT_NE(html.find("<title>kernelsweep --search: ERROR</title>"), std::string::npos) << html;
        EXPECT_NE(html.find("The search stopped before any run"), std::string::npos) << html;
        EXPECT_NE(html.find(std::string("<pre class=\"error\">") + c.message), std::string::npos) << html;
        EXPECT_EQ(html.find("<h2>Build log</h2>") != std::string::npos, *c.buildLog != '\0') << html;
    }
}

}  // namespace
}  // namespace kernelsweep
