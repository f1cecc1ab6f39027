// The fleet page of `kernelsweep merge` in headless Chromium, for a fleet of
// 60 cards of which one fails: the failing card is found from the page as the
// browser built it (its row, its one orange cell) and from the screenshot's
// pixels (the orange cells lie in one row only).

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "headless_chromium.h"
#include "synthetic_documents.h"
#include "temp_dir.h"

namespace {

constexpr unsigned kCards = 60;
constexpr unsigned kFailingCard = 37;

std::string failingKey() {
    return "node" + std::to_string(100 + kFailingCard) + " 0000:03:00.0";
}

class FleetPageInBrowser : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder = new testproc::TempDir();
        testproc::Launch mkdir;
        mkdir.argv = {"/bin/mkdir", folder->file("results")};
        testproc::runToEnd(mkdir);
        for (unsigned i = 0; i < kCards; ++i) {
            fleettest::SyntheticSweep sweep;
            sweep.host = "node" + std::to_string(100 + i);
            if (i == kFailingCard) sweep.cards[0].failingScenario = 1;
            folder->write("results/" + sweep.host + ".json", fleettest::syntheticDocument(sweep).dump());
        }
        testproc::Launch merge;
        merge.argv = {KERNELSWEEP, "merge", "results", "--html", "fleet.html"};
        merge.workingDirectory = folder->path();
        mergeStatus = testproc::runToEnd(merge).exitStatus;
    }
    static void TearDownTestSuite() { delete folder; }
    void SetUp() override { ASSERT_EQ(mergeStatus, 1) << "one card fails"; }

    static testproc::Outcome chromium(const std::vector<std::string>& arguments) {
        return browsertest::chromium(arguments, folder->file("fleet.html"), folder->file("profile"));
    }

    static testproc::TempDir* folder;
    static int mergeStatus;
};

testproc::TempDir* FleetPageInBrowser::folder = nullptr;
int FleetPageInBrowser::mergeStatus = -1;

TEST_F(FleetPageInBrowser, TheFailingCardIsTheOneFailedRowOfTheBuiltPage) {
    const testproc::Outcome dom = chromium({"--dump-dom"});
    ASSERT_EQ(dom.exitStatus, 0) << testproc::describe(dom);
    const std::regex row(R"re(<tr class="card (pass|fail)" data-card="([^"]*)")re");
    unsigned rows = 0;
    std::vector<std::string> failing;
    for (auto it = std::sregex_iterator(dom.out.begin(), dom.out.end(), row); it != std::sregex_iterator(); ++it) {
        ++rows;
        if ((*it)[1] == "fail") failing.push_back((*it)[2]);
    }
    EXPECT_EQ(rows, kCards);
    EXPECT_EQ(failing, std::vector<std::string>{failingKey()});
    const std::regex failedCell(R"(<td class="cell fail")");
    EXPECT_EQ(std::distance(std::sregex_iterator(dom.out.begin(), dom.out.end(), failedCell), std::sregex_iterator()),
              1);
}

TEST_F(FleetPageInBrowser, OrangeCellsLieInOneRowOfThePicture) {
    const std::string path = folder->file("fleet.png");
    const testproc::Outcome shot = chromium({"--screenshot=" + path, "--window-size=1000,2400"});
    ASSERT_EQ(shot.exitStatus, 0) << testproc::describe(shot);
    browsertest::Picture picture;
    ASSERT_TRUE(browsertest::readPng(path, picture)) << path;
    const browsertest::Rgb orange = {0xE6, 0x9F, 0x00}, blue = {0x00, 0x72, 0xB2};
    auto is = [&](const browsertest::Rgb& colour, unsigned x, unsigned y) { return picture.at(x, y) == colour; };
    // Bands of rows holding orange: the legend's swatch, then the failed cell alone.
    struct Band {
        unsigned top, bottom, left, right;
    };
    std::vector<Band> bands;
    unsigned gridTop = picture.height, gridBottom = 0;
    for (unsigned y = 0; y < picture.height; ++y) {
        unsigned left = picture.width, right = 0, blues = 0;
        for (unsigned x = 0; x < picture.width; ++x) {
            if (is(orange, x, y)) {
                left = std::min(left, x);
                right = x;
            }
            blues += is(blue, x, y);
        }
        if (blues >= 40) {  // a row of the grid (the legend's blue swatch is narrower)
            gridTop = std::min(gridTop, y);
            gridBottom = y;
        }
        if (left == picture.width) continue;
        if (!bands.empty() && bands.back().bottom + 1 == y)
            bands.back().bottom = y;
        else
            bands.push_back(Band{y, y, left, right});
    }
    ASSERT_EQ(bands.size(), 2u) << "the legend's swatch and the failing card's one cell";
    const Band& cell = bands[1];
    ASSERT_LT(gridTop, gridBottom);
    // Its row: card 37 of 60 down the grid, and its column the second scenario, between blue cells.
    const double rowHeight = (gridBottom - gridTop + 1) / static_cast<double>(kCards);
    EXPECT_NEAR((cell.top - gridTop) / rowHeight, kFailingCard, 0.5);
    const unsigned middle = (cell.top + cell.bottom) / 2;
    EXPECT_TRUE(is(blue, cell.left - 4, middle)) << "the first scenario's cell, blue, on its left";
    EXPECT_TRUE(is(blue, cell.right + 4, middle)) << "the third scenario's cell, blue, on its right";
}

}  // namespace
