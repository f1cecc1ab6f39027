// The HTML page and its pictures: each strip cell's colours in proportion to
// its right, wrong and unwritten items, the Cache's end marked only where the
// range crosses it, text escaped, and a page that needs nothing from outside.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "kernelsweep/check/verdict.h"
#include "kernelsweep/report/html_page.h"
#include "kernelsweep/report/svg_charts.h"
#include "text_lines.h"

namespace kernelsweep {
namespace {

using testproc::contains;

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// One drawn cell: its data attributes and its rectangles' fills and heights, top to bottom.
struct DrawnCell {
    std::uint64_t first = 0, wrong = 0, unwritten = 0;
    std::vector<std::pair<std::string, double>> rects;
};

std::vector<DrawnCell> drawnCells(const std::string& svg) {
    std::vector<DrawnCell> cells;
    const std::regex cellPattern(
        R"re(<g class="cell" data-first="(\d+)" data-last="\d+" data-checked="\d+" data-right="\d+" data-wrong="(\d+)" data-unwritten="(\d+)">([\s\S]*?)</g>)re");
    const std::regex rectPattern(R"re(<rect [^>]*height="([0-9.]+)" fill="(#[0-9A-F]{6})")re");
    for (std::sregex_iterator it(svg.begin(), svg.end(), cellPattern), end; it != end; ++it) {
        DrawnCell cell;
        cell.first = std::stoull((*it)[1]);
        cell.wrong = std::stoull((*it)[2]);
        cell.unwritten = std::stoull((*it)[3]);
        const std::string inside = (*it)[4];
        for (std::sregex_iterator r(inside.begin(), inside.end(), rectPattern); r != end; ++r)
            cell.rects.push_back({(*r)[2], std::stod((*r)[1])});
        cells.push_back(cell);
    }
    return cells;
}

// The one group element whose opening tag starts with opening and whose text holds marker, up to its "</g>";
// empty when there is none or more than one.
std::string groupWith(const std::string& page, const std::string& opening, const std::string& marker) {
    std::string found;
    for (std::size_t at = page.find(opening); at != std::string::npos; at = page.find(opening, at + 1)) {
        const std::size_t end = page.find("</g>", at);
        const std::string group = page.substr(at, end == std::string::npos ? std::string::npos : end + 4 - at);
        if (!contains(group, marker)) continue;
        if (!found.empty()) return "";
        found = group;
    }
    return found;
}

std::string fillOf(const std::string& colour) {
    return std::string("fill=\"") + colour + "\"";
}

Mismatch failing(std::uint32_t item, bool unwritten) {
    return Mismatch{item, 0, 1, 2, unwritten};
}

TEST(StripSvg, EachCellStacksItsSharesInThePalettesColours) {
    // Four work-groups of 64 from item 1000: the second half of every group wrong, the last group unwritten
    // in its first quarter as well.
    FailureShape shape(1000, 256, 64);
    shape.addChecked(1000, 256);
    for (std::uint32_t offset = 0; offset < 256; ++offset) {
        if (offset % 64 >= 32)
            shape.addMismatch(failing(1000 + offset, false));
        else if (offset >= 192 && offset < 208)
            shape.addMismatch(failing(1000 + offset, true));
    }
    const std::vector<DrawnCell> cells = drawnCells(stripSvg(shape, 5000));
    ASSERT_EQ(cells.size(), 4u);
    const double kHeight = 48;  // the strip's cell height
    for (std::size_t c = 0; c < cells.size(); ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(cells[c].first, 1000 + 64 * c);
        EXPECT_EQ(cells[c].wrong, 32u);
        std::vector<std::pair<std::string, double>> expected = {{kColourWrong, kHeight / 2}};
        if (c == 3) expected.push_back({kColourUnwritten, kHeight / 4});
        expected.push_back({kColourRight, c == 3 ? kHeight / 4 : kHeight / 2});
        EXPECT_EQ(cells[c].rects, expected);
    }
}

TEST(StripSvg, CellsNotYetCheckedAreDrawnAsSuch) {
    // An interrupted run: only the first of two work-groups came back.
    FailureShape shape(0, 128, 64);
    shape.addChecked(0, 64);
    const std::vector<DrawnCell> cells = drawnCells(stripSvg(shape, 5000));
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].rects, (std::vector<std::pair<std::string, double>>{{kColourRight, 48}}));
    EXPECT_EQ(cells[1].rects, (std::vector<std::pair<std::string, double>>{{kColourUnchecked, 48}}));
}

TEST(StripSvg, TheCachesEndIsMarkedOnlyWhereTheRangeCrossesIt) {
    const FailureShape shape(10265, 4161, 64);  // items 10265..14425
    const struct {
        std::uint32_t cacheItems;
        bool marked;
    } cases[] = {{12345, true}, {14425, true}, {10266, true}, {10265, false}, {14426, false}, {100, false}};
    for (const auto& c : cases)
        EXPECT_EQ(contains(stripSvg(shape, c.cacheItems), "class=\"cache-end\""), c.marked) << c.cacheItems;
    EXPECT_TRUE(contains(stripSvg(shape, 12345), "Cache&#39;s Item count 12345"));
}

TEST(StripSvg, GuardAndAxesAreLabelled) {
    FailureShape shape(0, 100, 64);
    shape.addGuardChecked(64);
    shape.addGuardWrite(100, 36);
    const std::string svg = stripSvg(shape, 5000);
    EXPECT_TRUE(contains(svg, "<g class=\"guard\" data-checked=\"64\" data-written=\"1\">")) << svg;
    EXPECT_TRUE(contains(svg, std::string("fill=\"") + kColourOutside + "\""));
    EXPECT_TRUE(contains(svg, ">dataset item (64 items per cell)</text>"));
    EXPECT_TRUE(contains(svg, ">share of items</text>"));
}

TEST(LocalIdSvg, OneBarPerFailingLocalIdAndLabelledAxes) {
    std::vector<std::uint64_t> byLocalId(64, 0);
    for (std::size_t id = 32; id < 64; ++id)
        byLocalId[id] = 65;
    const std::string svg = localIdSvg(byLocalId);
    EXPECT_EQ(occurrences(svg, "<g class=\"bar\""), 32u);
    EXPECT_TRUE(contains(svg, "<g class=\"bar\" data-local-id=\"32\" data-failed=\"65\">"));
    EXPECT_FALSE(contains(svg, "data-local-id=\"31\""));
    EXPECT_TRUE(contains(svg, ">local id (place in the work-group)</text>"));
    EXPECT_TRUE(contains(svg, ">failed items</text>"));
}

TEST(EscapeMarkup, EveryCharacterThatMeansMarkup) {
    EXPECT_EQ(escapeMarkup("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&#39;");
    EXPECT_EQ(escapeMarkup("plain 0..63"), "plain 0..63");
}

class Page : public ::testing::Test {
  protected:
    Page() {
        plan = planSweep({Scenario{"across-cache-end", "", CacheChoice{std::nullopt, 12345}, 10265, 4161, 64}},
                         {"Init<1>"}, 2);
        device.name = "Tahiti & co";
        sweep.setting.sweep.source = "kernels.cl";
        sweep.setting.sweep.kernels = {"Init<1>"};
        sweep.setting.sweep.repeat = 2;
    }

    RunRecord record(std::size_t run, std::uint64_t wrong) const {
        RunRecord r;
        r.run = run;
        r.shape = FailureShape(10265, 4161, 64);
        r.shape.addChecked(10265, 4161);
        r.tally.checked = 4161;
        r.tally.matching = 4161 - wrong;
        for (std::uint32_t i = 0; i < wrong; ++i)
            r.shape.addMismatch(failing(10265 + i, false));
        return r;
    }

    // The page of records over plan on devices (the one device when none are given), decided as the session
    // decides a sweep.
    std::string pageOf(const SweepPlan& over, const std::vector<RunRecord>& records,
                       const std::vector<DeviceInfo>& devices = {}) const {
        SweepResult result = sweep;
        result.plan = over;
        result.devices = devices.empty() ? std::vector<DeviceInfo>{device} : devices;
        result.records = records;
        settleResult(result);
        return sweepPage(result);
    }

    SweepPlan plan;
    DeviceInfo device;
    SweepResult sweep;  // the setting, and what a test sets beside the runs
};

TEST_F(Page, NeedsNothingFromOutside) {
    const std::string page = pageOf(plan, {record(0, 0), record(1, 5)});
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    for (const char* outside : {"<script", "src=", "href=", "url(", "@import", "<link", "<iframe", "<object"})
        EXPECT_FALSE(contains(page, outside)) << outside;
    // The one address is SVG's namespace name, which is never fetched.
    EXPECT_EQ(occurrences(page, "http"), occurrences(page, "xmlns=\"http://www.w3.org/2000/svg\""));
}

TEST_F(Page, HoldsTheVerdictTheRunsAndTheGridWithEscapedNames) {
    const std::string page = pageOf(plan, {record(1, 5), record(0, 0)});
    EXPECT_TRUE(contains(page, "<h1 class=\"fail\">"));
    EXPECT_TRUE(contains(page, "FAIL: 1 of 2 runs failed"));
    EXPECT_EQ(occurrences(page, "<section class=\"run\""), 2u);
    // Runs in the plan's order, whatever order they finished in.
    EXPECT_LT(page.find("data-pass=\"1\""), page.find("data-pass=\"2\""));
    EXPECT_TRUE(contains(page, "Init&lt;1&gt;"));
    EXPECT_FALSE(contains(page, "Init<1>"));
    EXPECT_TRUE(contains(page, "Tahiti &amp; co"));
    // The grid: pass 1 without failures, pass 2 with 5.
    EXPECT_TRUE(contains(page, "<g class=\"grid-cell\" data-failed=\"0\">"));
    EXPECT_TRUE(contains(page, "<g class=\"grid-cell\" data-failed=\"5\">"));
    // A failures-per-local-id chart for the failing run only.
    EXPECT_EQ(occurrences(page, "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"local-ids\""), 1u);
    EXPECT_FALSE(contains(page, "class=\"interrupted\""));

    sweep.setting.sweep.repeat = 1;
    const SweepPlan onePass = planSweep(plan.scenarios, {"Init<1>"}, 1);
    EXPECT_FALSE(contains(pageOf(onePass, {record(0, 0)}), "class=\"device-grid\""))
        << "no grid without --repeat";
}

// The notice counts the runs as the verdict line does: finished, cut short, never started.
TEST_F(Page, AnInterruptedSweepIsMarked) {
    sweep.interrupted = true;
    RunRecord cutShort = record(0, 0);
    cutShort.interrupted = true;
    const struct {
        const char* what;
        std::vector<RunRecord> records;
        std::string notice;
        std::string verdict;
    } cases[] = {
        {"one finished", {record(0, 0)},
         "Interrupted: 1 of 2 runs finished before SIGINT, 1 never started; this page shows the one that ran.",
         "INTERRUPTED: 1 of 2 runs finished"},
        {"one cut short", {cutShort},
         "Interrupted: 0 of 2 runs finished before SIGINT, 1 cut short (its items checked as far as they came back), "
         "1 never started; this page shows the one that ran.",
         "INTERRUPTED: 0 of 2 runs finished"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string page = pageOf(plan, c.records);
        EXPECT_TRUE(contains(page, "<h1 class=\"interrupted\">"));
        EXPECT_TRUE(contains(page, "<p class=\"interrupted\">" + c.notice + "</p>")) << page;
        EXPECT_TRUE(contains(page, c.verdict)) << page;
        EXPECT_TRUE(contains(page,
                             "<g class=\"grid-cell\" data-failed=\"0\"><title>device 0 Tahiti &amp; co, pass 2: not run"));
    }
}

TEST_F(Page, SpeedFiguresAsBarsWithTheirSpread) {
    EXPECT_FALSE(contains(pageOf(plan, {record(0, 0)}), "<h2>Speed</h2>"))
        << "no speed figures, no chart";
    SpeedRow timed;
    timed.kernel = "Init<1>";
    timed.passes = 2;
    timed.minRate = 900;
    timed.medianRate = 1000;
    timed.maxRate = 1200;
    SpeedRow brief = timed;
    brief.medianRate = 10;
    brief.tooShort = true;
    sweep.speed.rows = {timed, brief};
    SpeedComparison compared;
    compared.kernel = "Init2";
    compared.baseline = "Init<1>";
    compared.passes = 2;
    compared.ratioMedian = 1.5;
    compared.ratioMin = 1.4;
    compared.ratioMax = 1.6;
    compared.stats = ratioStatistics({PairedRates{1400, 1000}, PairedRates{1600, 1000}});
    compared.localSize = 64;
    compared.localDeclared = true;
    compared.baselineLocalSize = 256;
    sweep.speed.comparisons = {compared};
    const std::string page = pageOf(plan, {record(0, 0)});
    EXPECT_TRUE(contains(page, "<h2>Speed</h2>"));
    EXPECT_EQ(occurrences(page, "<g class=\"spread-bar\""), 3u);
    EXPECT_TRUE(contains(page,
                         "<g class=\"spread-bar\" data-value=\"1000.0\"><title>device 0 Init&lt;1&gt; "
                         "across-cache-end: 1000.0 (900.0 to 1200.0)</title>"));
    // Each bar in its own colour: the timed one full, the one too short to time pale.
    const std::string timedBar = groupWith(page, "<g class=\"spread-bar\"", ": 1000.0 (900.0 to 1200.0)</title>");
    const std::string briefBar =
        groupWith(page, "<g class=\"spread-bar\"", ": 10.0 (900.0 to 1200.0), too short to time</title>");
    ASSERT_FALSE(timedBar.empty()) << page;
    ASSERT_FALSE(briefBar.empty()) << page;
    EXPECT_TRUE(contains(timedBar, fillOf(kColourRight))) << timedBar;
    EXPECT_FALSE(contains(timedBar, fillOf(kColourDim))) << timedBar;
    EXPECT_TRUE(contains(briefBar, fillOf(kColourDim))) << briefBar;
    EXPECT_FALSE(contains(briefBar, fillOf(kColourRight))) << briefBar;
    // The ratio's bar says what the figures allow, and that the two ran at different shapes.
    EXPECT_TRUE(contains(page,
                         "<title>device 0 Init2 / Init&lt;1&gt; across-cache-end: 1.5 (1.4 to 1.6); no verdict (2 "
                         "passes give at most 50 %; 95 % needs 6); launch shapes differ: Init2 at local 64 "
                         "(reqd_work_group_size), Init&lt;1&gt; at 256</title>"))
        << page;
    EXPECT_TRUE(contains(page, "<pre class=\"comparisons\">Init2: 1.50\u00d7 Init&lt;1&gt; on across-cache-end device "
                               "0, 2 passes: no verdict (2 passes give at most 50 %; 95 % needs 6)\n"))
        << page;
}

// The axis figures of a chart: each tick's x and its label.
std::vector<std::pair<double, std::string>> axisTicksDrawn(const std::string& svg) {
    std::vector<std::pair<double, std::string>> ticks;
    const std::regex tickPattern(
        R"re(<line x1="([0-9.]+)" y1="[0-9.]+" x2="\1" y2="[0-9.]+" stroke="#000000"/><text x="\1" y="[0-9.]+" text-anchor="middle" font-size="[0-9.]+">([^<]*)</text>)re");
    for (std::sregex_iterator it(svg.begin(), svg.end(), tickPattern), end; it != end; ++it)
        ticks.push_back({std::stod((*it)[1]), (*it)[2]});
    return ticks;
}

TEST(SpreadBarsSvg, RoundAxisFiguresAndTheRatiosOneTimesLine) {
    // A median rate such as 245635.2 reads as round figures with a unit prefix, up to the first past it.
    const std::string rates = spreadBarsSvg({SpreadBar{"A", 245635.2, 200000, 245635.2, false, ""}}, "items per second");
    std::vector<std::string> labels;
    for (const auto& tick : axisTicksDrawn(rates))
        labels.push_back(tick.second);
    EXPECT_EQ(labels, (std::vector<std::string>{"0", "100 k", "200 k", "300 k"})) << rates;
    EXPECT_FALSE(contains(rates, "reference-line")) << "rates have no 1\u00d7";

    // Ratios all below 1 still reach it: the dashed line stands at the x of the tick "1×".
    const std::string ratios =
        spreadBarsSvg({SpreadBar{"B / A", 0.62, 0.55, 0.7, false, ""}, SpreadBar{"C / A", 0.9, 0.8, 0.95, false, ""}}, "ratio",
                      AxisFigures::ratio);
    const std::vector<std::pair<double, std::string>> ticks = axisTicksDrawn(ratios);
    labels.clear();
    for (const auto& tick : ticks)
        labels.push_back(tick.second);
    EXPECT_EQ(labels, (std::vector<std::string>{"0\u00d7", "0.25\u00d7", "0.5\u00d7", "0.75\u00d7", "1\u00d7"}))
        << ratios;
    std::smatch line;
    ASSERT_TRUE(std::regex_search(ratios, line, std::regex(R"re(<g class="reference-line"[^>]*><title>[^<]*</title><line x1="([0-9.]+)")re")))
        << ratios;
    EXPECT_EQ(std::stod(line[1]), ticks.back().first);
}

TEST(SpreadBarsSvg, AxisTicksAreRoundStepsUpToTheFirstPastTheLargest) {
    struct Case {
        double most;
        std::vector<double> ticks;
    };
    const Case cases[] = {
        {245635.2, {0, 100000, 200000, 300000}},
        {250000, {0, 100000, 200000, 300000}},
        {200000, {0, 50000, 100000, 150000, 200000}},
        {1, {0, 0.25, 0.5, 0.75, 1}},
        {1.78, {0, 0.5, 1, 1.5, 2}},
        {7, {0, 2, 4, 6, 8}},
        {0.3, {0, 0.1, 0.2, 0.3}},
        {1.7e6, {0, 500000, 1000000, 1500000, 2000000}},
        {0, {0, 0.25, 0.5, 0.75, 1}},
    };
    for (const Case& c : cases) {
        const std::vector<double> ticks = axisTicks(c.most);
        ASSERT_EQ(ticks.size(), c.ticks.size()) << c.most;
        for (std::size_t i = 0; i < ticks.size(); ++i)
            EXPECT_NEAR(ticks[i], c.ticks[i], 1e-9 * (1 + c.ticks[i])) << c.most << " tick " << i;
    }
    EXPECT_EQ(axisFigure(1500000, AxisFigures::rate), "1.5 M");
    EXPECT_EQ(axisFigure(0.25, AxisFigures::ratio), "0.25\u00d7");
}

// The grid's cells, one per device and pass, over two kernels: what each
// cell counts and how it is coloured. A write into the guard is a failure even
// when every item matches; an error in any run of the cell marks it, whatever
// ran after it; a pass not run is drawn as such.
TEST_F(Page, GridCellsCountAndColourEveryRunOfTheirDeviceAndPass) {
    const SweepPlan twoKernels = planSweep(plan.scenarios, {"Init<1>", "Init2"}, 2);
    sweep.setting.sweep.kernels = {"Init<1>", "Init2"};
    DeviceInfo second = device;
    second.index = 1;
    second.name = "Second";
    // The runs of each pass, in the plan's order.
    std::vector<std::vector<std::size_t>> runsOfPass(2);
    for (std::size_t run = 0; run < twoKernels.runs.size(); ++run)
        runsOfPass.at(twoKernels.runs[run].pass).push_back(run);
    ASSERT_EQ(runsOfPass[0].size(), 2u);
    const auto at = [&](std::size_t run, std::size_t slot, std::uint64_t wrong) {
        RunRecord r = record(run, wrong);
        r.deviceSlot = slot;
        return r;
    };
    RunRecord guardOnly = at(runsOfPass[1][0], 0, 0);
    guardOnly.tally.guardItemsWritten = 1;
    RunRecord error = at(runsOfPass[0][0], 1, 0);
    error.error = "killed by signal 11";
    error.tally = ItemTally{};
    const std::vector<RunRecord> records = {
        at(runsOfPass[0][0], 0, 0), at(runsOfPass[0][1], 0, 0),  // device 0 pass 1: right
        guardOnly, at(runsOfPass[1][1], 0, 3),                   // device 0 pass 2: 1 + 3 failed
        error, at(runsOfPass[0][1], 1, 0),                       // device 1 pass 1: an error, then a pass
    };                                                           // device 1 pass 2: not run
    const std::string page = pageOf(twoKernels, records, {device, second});
    const struct {
        const char* tip;  // in the cell's title
        const char* colour;
        const char* label;
    } cells[] = {
        {"device 0 Tahiti &amp; co, pass 1: 0 of 8322 items failed", kColourRight, ">0</text>"},
        {"device 0 Tahiti &amp; co, pass 2: 4 of 8322 items failed", kColourWrong, ">4</text>"},
        {"device 1 Second, pass 1: a run produced no items", kColourError, ">error</text>"},
        {"device 1 Second, pass 2: not run", kColourUnchecked, ">-</text>"},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(c.tip);
        const std::string cell = groupWith(page, "<g class=\"grid-cell\"", c.tip);
        ASSERT_FALSE(cell.empty()) << page;
        EXPECT_TRUE(contains(cell, fillOf(c.colour))) << cell;
        EXPECT_TRUE(contains(cell, c.label)) << cell;
    }
}

// Device names stand whole beside the grid, wrapped at their spaces over as
// many lines as they need; a row grows to hold its lines.
TEST(GridSvg, DeviceNamesWrapInsteadOfBeingCut) {
    const struct {
        const char* label;
        std::size_t width;
        std::vector<std::string> lines;
    } cases[] = {
        {"device 0 gfx1030", 34, {"device 0 gfx1030"}},
        {"device 0 pthread-skylake-avx512-Intel(R) Xeon(R) Processor", 34,
         {"device 0", "pthread-skylake-avx512-Intel(R)", "Xeon(R) Processor"}},
        {"device 12 AMD Radeon RX 7900 XTX", 16, {"device 12 AMD", "Radeon RX 7900", "XTX"}},
        {"device 3 abcdefghijklmnopqrstuvwxyz", 10, {"device 3", "abcdefghij", "klmnopqrst", "uvwxyz"}},
        {"", 34, {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrapLabel(c.label, c.width), c.lines) << c.label;

    const std::string name = "device 0 pthread-skylake-avx512-Intel(R) Xeon(R) Processor";
    GridCell cell;
    cell.missing = false;
    cell.checked = 64;
    const std::string svg = deviceGridSvg({{cell}, {cell}}, {name, "device 1 gfx1030"});
    EXPECT_TRUE(contains(svg, ">device 0</tspan>")) << svg;
    EXPECT_TRUE(contains(svg, ">pthread-skylake-avx512-Intel(R)</tspan>")) << svg;
    EXPECT_TRUE(contains(svg, ">Xeon(R) Processor</tspan>")) << svg;
    EXPECT_TRUE(contains(svg, "<title>" + escapeMarkup(name) + ", pass 1: ")) << "the tip names the device whole";
    // The three-line row is taller than the one-line row below it.
    const std::size_t first = svg.find("<rect", svg.find("<g class=\"grid-cell\""));
    const std::size_t second = svg.find("<rect", svg.find("<g class=\"grid-cell\"", first));
    const auto heightAt = [&](std::size_t at) {
        const std::size_t h = svg.find("height=\"", at) + 8;
        return std::stod(svg.substr(h, svg.find('"', h) - h));
    };
    EXPECT_GT(heightAt(first), heightAt(second)) << svg;
}

TEST_F(Page, AnInterruptedSweepCountsTheRunsOfEveryDevice) {
    sweep.interrupted = true;
    DeviceInfo second = device;
    second.index = 1;
    RunRecord onSecond = record(0, 0);
    onSecond.deviceSlot = 1;
    const std::string page = pageOf(plan, {record(0, 0), onSecond}, {device, second});
    const std::size_t at = page.find("<p class=\"interrupted\">");
    ASSERT_NE(at, std::string::npos) << page;
    const std::string notice = page.substr(at, page.find("</p>", at) - at);
    EXPECT_TRUE(contains(notice, " 2 of 4 runs ")) << notice << ": two runs planned on each of two devices";
}

TEST_F(Page, ErrorPageNamesTheErrorAndTheBuildLog) {
    const std::string page = errorPage(sweep.setting, {device}, "build failed: <CL_BUILD_PROGRAM_FAILURE>", "1 error");
    EXPECT_TRUE(contains(page, "<pre class=\"error\">build failed: &lt;CL_BUILD_PROGRAM_FAILURE&gt;\n</pre>"));
    EXPECT_TRUE(contains(page, "<pre class=\"build-log\">1 error</pre>"));
    EXPECT_FALSE(contains(errorPage(sweep.setting, {}, "no platform", ""), "Build log"));
}

}  // namespace
}  // namespace kernelsweep

namespace kernelsweep {
namespace {

// Passing passes of a kernel on a scenario and device draw one strip marked ×N; a failing pass keeps its own.
TEST_F(Page, IdenticalPassingPassesShareOneStripAndAFailingPassKeepsItsOwn) {
    const SweepPlan fivePasses = planSweep(plan.scenarios, {"Init<1>"}, 5);
    sweep.setting.sweep.repeat = 5;
    std::vector<RunRecord> records;
    for (std::size_t run = 0; run < 5; ++run)
        records.push_back(record(run, run == 3 ? 7 : 0));
    const std::string page = pageOf(fivePasses, records);
    EXPECT_EQ(occurrences(page, "<section class=\"run\""), 2u) << page;
    EXPECT_EQ(occurrences(page, "<g class=\"cell\""), 2 * occurrences(stripSvg(records[0].shape, 12345), "<g class=\"cell\""));
    EXPECT_TRUE(contains(page, "data-passes=\"4\">\n<h3>PASS Init&lt;1&gt; device 0 across-cache-end \u00d74: passes "
                               "1\u20133, 5, every item of each right</h3>"))
        << page;
    EXPECT_TRUE(contains(page, "data-pass=\"4\">\n<h3>FAIL Init&lt;1&gt; device 0 across-cache-end pass 4/5"));
}

// A sweep of 10000 runs (two kernels, six scenarios, 834 passes) whose runs all pass
// makes a page under 1 MB; each failing run adds its own strip and lines.
TEST_F(Page, TenThousandRunsStayUnderTheBound) {
    std::vector<Scenario> scenarios;
    for (int s = 0; s < 6; ++s)
        scenarios.push_back(Scenario{"scenario-" + std::to_string(s), "", CacheChoice{std::nullopt, 12345},
                                     static_cast<std::uint32_t>(10265 + s), 4161, 64});
    const SweepPlan big = planSweep(scenarios, {"Init1", "Init2"}, 834);
    ASSERT_GE(big.runs.size(), 10000u);
    sweep.setting.sweep.repeat = 834;
    sweep.setting.sweep.kernels = {"Init1", "Init2"};
    std::vector<RunRecord> records;
    for (std::size_t run = 0; run < big.runs.size(); ++run) {
        RunRecord r;
        r.run = run;
        const Scenario& scenario = big.scenarios[big.runs[run].scenario];
        r.shape = FailureShape(scenario.start, scenario.count, 64);
        r.shape.addChecked(scenario.start, scenario.count);
        r.tally.checked = scenario.count;
        r.tally.matching = scenario.count;
        r.launchSeconds = {0.01};
        r.launchItems = {scenario.count};
        records.push_back(r);
    }
    const std::string passing = pageOf(big, records);
    EXPECT_LT(passing.size(), 1000000u);
    EXPECT_EQ(occurrences(passing, "<section class=\"run\""), 12u);

    // Ten failing runs: each its own section, the page grows by what they draw.
    for (std::size_t run = 0; run < 10; ++run) {
        RunRecord& r = records[run * 1000];
        const Scenario& scenario = big.scenarios[big.runs[r.run].scenario];
        r.tally.matching = scenario.count - 5;
        for (std::uint32_t i = 0; i < 5; ++i)
            r.shape.addMismatch(failing(scenario.start + i, false));
    }
    const std::string failing = pageOf(big, records);
    EXPECT_GE(occurrences(failing, "<section class=\"run\""), 22u);
    EXPECT_LT(failing.size(), 1500000u);
}

}  // namespace
}  // namespace kernelsweep

namespace kernelsweep {
namespace {

// The guard zone in a colour of its own until something is written into it; the
// guard writes in their own colour per local id too; dataset item 2^24 marked
// where a range crosses it.
TEST(StripSvg, GuardZoneColoursAndTheMarkAt2To24) {
    FailureShape across(16776960, 512, 64);
    across.addChecked(16776960, 512);
    across.addGuardChecked(64);
    const std::string untouched = stripSvg(across, 264179);
    const std::string guard = untouched.substr(untouched.find("<g class=\"guard\""));
    EXPECT_TRUE(contains(guard.substr(0, guard.find("</g>")), fillOf(kColourGuard))) << guard;
    EXPECT_FALSE(contains(guard.substr(0, guard.find("</g>")), fillOf(kColourRight))) << guard;
    std::smatch mark, cell;
    ASSERT_TRUE(std::regex_search(untouched, mark,
                                  std::regex(R"re(<g class="mark-2-24"><title>[^<]*</title><line x1="([0-9.]+)")re")))
        << untouched;
    ASSERT_TRUE(std::regex_search(untouched, cell,
                                  std::regex(R"re(<g class="cell" data-first="16777216"[^>]*><title>[^<]*</title><rect x="([0-9.]+)")re")))
        << untouched;
    EXPECT_NEAR(std::stod(mark[1]), std::stod(cell[1]), 1.0) << "the mark stands where item 2^24's cell begins";

    FailureShape below(10265, 4161, 64);
    below.addChecked(10265, 4161);
    EXPECT_FALSE(contains(stripSvg(below, 12345), "mark-2-24"));
    FailureShape endingAt(16777216 - 512, 512, 64);
    endingAt.addChecked(16777216 - 512, 512);
    EXPECT_FALSE(contains(stripSvg(endingAt, 264179), "mark-2-24")) << "a range that ends before 2^24 crosses nothing";

    // Local id 5 wrote into the guard twice and got one item wrong; local id 9 only got items wrong.
    FailureShape written(0, 128, 64);
    written.addChecked(0, 128);
    written.addMismatch(failing(5, false));
    written.addMismatch(failing(9, false));
    written.addGuardWrite(128, 5);
    written.addGuardWrite(128 + 64, 5);
    EXPECT_EQ(written.guardByLocalId().at(5), 2u);
    const std::string bars = localIdSvg(written.byLocalId(), written.guardByLocalId());
    const std::string five = groupWith(bars, "<g class=\"bar\"", "local id 5:");
    const std::string nine = groupWith(bars, "<g class=\"bar\"", "local id 9:");
    EXPECT_TRUE(contains(five, "data-failed=\"3\" data-guard-writes=\"2\"")) << five;
    EXPECT_TRUE(contains(five, fillOf(kColourOutside)) && contains(five, fillOf(kColourWrong))) << five;
    EXPECT_FALSE(contains(nine, fillOf(kColourOutside))) << nine;
    EXPECT_TRUE(contains(nine, fillOf(kColourWrong))) << nine;
}

TEST_F(Page, LegendNamesTheUntouchedGuardZone) {
    const std::string page = pageOf(plan, {record(0, 0), record(1, 0)});
    EXPECT_TRUE(contains(page, std::string("<span class=\"swatch\" style=\"background:") + kColourGuard +
                                   "\"></span>guard zone, untouched"))
        << page;
}

}  // namespace
}  // namespace kernelsweep
