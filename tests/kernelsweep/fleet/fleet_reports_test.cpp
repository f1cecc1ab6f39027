// The fleet report's three forms say the same of each card: its identity,
// verdict, items, failures and median rate, and the page colours exactly the
// failing card's cells.

#include <gtest/gtest.h>

#include <regex>

#include "fleet_test_support.h"
#include "kernelsweep/fleet/fleet_reports.h"
#include "text_lines.h"

namespace kernelsweep {
namespace {

using testproc::contains;

// Three cards, the one at index 1 failing, plus one document left out as not JSON. Every test
// below reads this same report.
FleetReport threeCardsOneFailing() {
    return mergeFleet(fleettest::fleetOf(3, 1), {LeftOut{"broken.json", "not JSON"}});
}

// A card line shows the host, the address, the quoted name, the verdict and 384 items. Failures
// appear as "0" or as a count of runs and items, and the rate comes last. Hosts are numbered from
// node100, so index 1 is node101, the failing card. The last line names that card and the left-out
// document, and a fleet without failures ends in a PASS line.
TEST(FleetText, OneLinePerCardThenNotesAndTheVerdict) {
    const std::string text = fleetText(threeCardsOneFailing());
    const std::vector<std::string> cardLines = testproc::linesStarting(text, "  node");
    ASSERT_EQ(cardLines.size(), 3u) << text;
    const std::regex line(R"(  (node\d+) +0000:03:00\.0 +"gfx1030" +(PASS|FAIL) +384 +(0|2 runs, 16 items) +(1\.00 k items/s))");
    for (std::size_t i = 0; i < 3; ++i) {
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(cardLines[i], parts, line)) << cardLines[i];
        EXPECT_EQ(parts[1], "node" + std::to_string(100 + i));
        EXPECT_EQ(parts[2], i == 1 ? "FAIL" : "PASS");
        EXPECT_EQ(parts[3], i == 1 ? "2 runs, 16 items" : "0");
    }
    EXPECT_TRUE(contains(text, "left out: broken.json: not JSON\n")) << text;
    EXPECT_EQ(testproc::lastOf(testproc::lines(text)),
              "FAIL: 1 of 3 cards failed: node101 0000:03:00.0; 1 document left out");
    EXPECT_EQ(testproc::lastOf(testproc::lines(fleetText(mergeFleet(fleettest::fleetOf(2), {})))),
              "PASS: 2 cards passed");
}

// A median of 1001.0 items per second is what the text shows as "1.00 k items/s". The failing
// card's two failed runs sit in its second scenario, and the first card has no identity_note.
TEST(FleetJson, CardsWithIdentityFiguresAndCells) {
    const nlohmann::ordered_json json = fleetJson(threeCardsOneFailing());
    EXPECT_EQ(json["verdict"], "fail");
    EXPECT_EQ(json["failed_cards"], 1);
    EXPECT_EQ(json["left_out"][0]["path"], "broken.json");
    const auto& cards = json["groups"][0]["cards"];
    ASSERT_EQ(cards.size(), 3u);
    const auto& bad = cards[1];
    EXPECT_EQ(bad["key"], "node101 0000:03:00.0");
    EXPECT_EQ(bad["pci_address"], "0000:03:00.0");
    EXPECT_EQ(bad["verdict"], "fail");
    EXPECT_EQ(bad["items_checked"], 384);
    EXPECT_EQ(bad["failed_runs"], 2);
    EXPECT_EQ(bad["median_items_per_second"], 1001.0);
    EXPECT_EQ(bad["scenarios"][1]["failed_runs"], 2);
    EXPECT_EQ(bad["scenarios"][0]["failed_runs"], 0);
    EXPECT_TRUE(cards[0]["identity_note"].is_null());
}

// Exactly one cell has the fail class and eight have the pass class, so a failing card colours
// only its failing scenario's cell. Its row is marked failed, and the card is also listed above
// the grid.
TEST(FleetPage, OnlyTheFailingCardsCellIsColouredAsFailed) {
    const std::string page = fleetPage(threeCardsOneFailing());
    const std::regex failedCell(R"(<td class="cell fail")");
    EXPECT_EQ(std::distance(std::sregex_iterator(page.begin(), page.end(), failedCell), std::sregex_iterator()), 1);
    const std::regex passedCell(R"(<td class="cell pass")");
    EXPECT_EQ(std::distance(std::sregex_iterator(page.begin(), page.end(), passedCell), std::sregex_iterator()), 8);
    EXPECT_TRUE(contains(page, "<tr class=\"card fail\" data-card=\"node101 0000:03:00.0\"")) << page;
    EXPECT_TRUE(contains(page, "<li data-card=\"node101 0000:03:00.0\">")) << "listed above the grid";
    EXPECT_TRUE(contains(page, "left out: broken.json")) << page;
    EXPECT_FALSE(contains(page, "<script")) << "a page that works without scripts";
}

// A host name holding angle brackets and an ampersand may appear only with each of those
// characters replaced by its entity.
TEST(FleetPage, NamesAreEscaped) {
    fleettest::SyntheticSweep sweep;
    sweep.host = "<b>&";
    const std::string page = fleetPage(mergeFleet({fleettest::readBack(sweep, "a")}, {}));
    EXPECT_FALSE(contains(page, "<b>&")) << page;
    EXPECT_TRUE(contains(page, "&lt;b&gt;&amp;"));
}

}  // namespace
}  // namespace kernelsweep
