// The search's reporters heard through the Reporter interface: the text
// lines and the JSON name each verdict and count as the settled result holds
// them, the dataset sweep's device line included.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "kernelsweep/report/search_json.h"
#include "kernelsweep/report/search_reporters.h"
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

}  // namespace
}  // namespace kernelsweep
