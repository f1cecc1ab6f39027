// The search page: each run's strip places its verified windows and its
// missed and false solutions at their nonces.

#include <gtest/gtest.h>

#include <string>

#include "kernelsweep/report/search_page.h"
#include "text_lines.h"

namespace kernelsweep {
namespace {

using testproc::contains;

TEST(SearchPage, StripPositions) {
    // stripX maps a nonce to (nonce - start) / (count - 1) of the strip width, so the last nonce
    // 1000 + 4096 of 4097 reaches the full width and 1000 + 2048 lands halfway.
    EXPECT_EQ(stripX(1000, 1000, 4097), 0);
    EXPECT_EQ(stripX(1000 + 4096, 1000, 4097), kSearchStripWidth);
    EXPECT_EQ(stripX(1000 + 2048, 1000, 4097), kSearchStripWidth / 2.0);
    // At the top of the 64-bit range the offset of 100 over count - 1 = 100 still gives the full
    // width.
    EXPECT_EQ(stripX(~std::uint64_t{0}, ~std::uint64_t{0} - 100, 101), kSearchStripWidth);
    EXPECT_EQ(stripX(5, 10, 100), 0);  // before the range: at its start
}

TEST(SearchPage, MarksMissedAndFalseSolutionsAtTheirNonces) {
    SweepResult result;
    result.setting.sweep.source = "my <search>.cl";
    SearchRun run;
    run.kernel = "Search";
    run.scenario.name = "across-2^32";
    run.scenario.start = 1000;
    run.scenario.count = 4097;
    SearchRunRecord& record = run.record;
    record.tally.launches = 1;
    record.tally.searched = 4097;
    record.tally.windows = {{1000, 4097}};
    record.tally.missed = {{1000 + 2048, {}}};
    record.tally.missedCount = 1;
    // The false solution at offset 1024 lands at 200 of the 800-wide strip and the missed one at
    // 2048 at 400; nonce 7, flagged, lies outside the range and is only counted.
    record.tally.falseSolutions = {{1000 + 1024, {}, false}, {7, {}, true}};
    record.tally.falseCount = 2;
    record.launchSeconds = {0.5};
    run.boundHashesPerSecond = 8000;
    run.cpuDevice = true;
    result.searchRuns.push_back(run);
    settleSearchResult(result);
    const std::string page = searchPage(result);
    EXPECT_TRUE(contains(page, "<span class=\"fail\">FAIL</span> Search on device 0, across-2^32")) << page;
    EXPECT_TRUE(contains(page, "<line class=\"missed\" x1=\"400.00\"")) << page;
    EXPECT_TRUE(contains(page, "<line class=\"false\" x1=\"200.00\"")) << page;
    EXPECT_TRUE(contains(page, "missed: nonce 3048 hash ")) << page;
    EXPECT_TRUE(contains(page, "1 false solutions outside the range")) << page;
    EXPECT_TRUE(contains(page, "<rect class=\"verified\" x=\"0.00\" width=\"800.00\"")) << page;
    // The source name must appear HTML-escaped in the page.
    EXPECT_TRUE(contains(page, "my &lt;search&gt;.cl")) << page;
    // The rate (8194 H/s) beside the bound (8000 H/s): the rate's bar is the full width.
    EXPECT_TRUE(contains(page, "<rect class=\"hashes\" y=\"0\" height=\"10\" width=\"800.00\"/>")) << page;
    // 8194 H/s over 8000 is 1.024, printed as 102 %.
    EXPECT_TRUE(contains(page, "8.19 kH/s, 102 % of this device")) << page;
    EXPECT_TRUE(contains(page, "page-read bound (8.00 kH/s)")) << page;
}

}  // namespace
}  // namespace kernelsweep
