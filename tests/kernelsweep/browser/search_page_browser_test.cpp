// kernelsweep --search's page in headless Chromium, for a Search kernel that
// skips every 1000th nonce: the page loads without a console message, and in
// the screenshot the run's strip holds a red mark at the place of each missed
// solution the JSON names, and no red anywhere else along it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "headless_chromium.h"
#include "kernel_sources.h"
#include "temp_dir.h"

namespace {

using browsertest::Picture;
using browsertest::Rgb;

constexpr Rgb kVerified = {0xB9, 0xD7, 0xF0};  // verified windows
constexpr unsigned kStripHeight = 28;

// The mark's red (#c0392b) where a mark covers the whole pixel; pixels at its
// edges are blended with the strip's blue and are not counted.
bool isRed(const Rgb& pixel) {
    return pixel[0] >= 0xA0 && pixel[1] <= 0x70 && pixel[2] <= 0x60;
}

class SearchPageInBrowser : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder = new testproc::TempDir();
        folder->write("search.cl", sweeptest::searchKernel("skips_every_1000th"));
        testproc::Launch launch;
        launch.argv = {KERNELSWEEP, "--search", "-s",     "search.cl", "--scenario", "many-solutions",
                       "--json",    "out.json", "--html", "page.html"};
        launch.env = {{"OCL_ICD_VENDORS", STANDIN_PLATFORM_VENDORS_DIR}, {"OCL_ICD_PLATFORM_SORT", "none"}};
        launch.workingDirectory = folder->path();
        sweep = new testproc::Outcome(testproc::runToEnd(launch, std::chrono::seconds(300)));
        const std::string text = testproc::readFile(folder->file("out.json"));
        if (!text.empty()) json = new nlohmann::json(nlohmann::json::parse(text));
    }
    static void TearDownTestSuite() {
        delete json;
        delete sweep;
        delete folder;
    }
    void SetUp() override {
        ASSERT_EQ(sweep->exitStatus, 1) << testproc::describe(*sweep);
        ASSERT_NE(json, nullptr);
    }

    static testproc::Outcome chromium(const std::vector<std::string>& arguments) {
        return browsertest::chromium(arguments, folder->file("page.html"), folder->file("profile"));
    }

    static testproc::TempDir* folder;
    static testproc::Outcome* sweep;
    static nlohmann::json* json;
};

testproc::TempDir* SearchPageInBrowser::folder = nullptr;
testproc::Outcome* SearchPageInBrowser::sweep = nullptr;
nlohmann::json* SearchPageInBrowser::json = nullptr;

TEST_F(SearchPageInBrowser, LoadsWithoutConsoleMessages) {
    const testproc::Outcome dom = chromium({"--dump-dom"});
    ASSERT_EQ(dom.exitStatus, 0) << testproc::describe(dom);
    EXPECT_NE(dom.out.find("<svg class=\"strip\""), std::string::npos) << "the page was laid out";
    EXPECT_EQ(browsertest::consoleLines(dom.err), std::vector<std::string>{}) << dom.err;
}

TEST_F(SearchPageInBrowser, EachMissedSolutionIsARedMarkAtItsNonce) {
    const nlohmann::json& run = json->at("runs").at(0);
    const auto start = run.at("nonces").at("start").get<std::uint64_t>();
    const auto count = run.at("nonces").at("count").get<std::uint64_t>();
    std::vector<double> marks;  // fractions of the strip
    for (const auto& missed : run.at("solutions").at("missed"))
        marks.push_back(static_cast<double>(missed.at("nonce").get<std::uint64_t>() - start) / (count - 1));
    ASSERT_GE(marks.size(), 2u) << run.dump();

    const std::string path = folder->file("page.png");
    const testproc::Outcome shot = chromium({"--screenshot=" + path, "--window-size=1100,900"});
    ASSERT_EQ(shot.exitStatus, 0) << testproc::describe(shot);
    Picture picture;
    ASSERT_TRUE(browsertest::readPng(path, picture)) << path;

    // The strip: the first row mostly in the verified windows' blue, every nonce being verified here.
    unsigned top = picture.height, left = picture.width, right = 0;
    for (unsigned y = 0; y < picture.height && top == picture.height; ++y) {
        unsigned blue = 0;
        for (unsigned x = 0; x < picture.width; ++x)
            blue += picture.at(x, y) == kVerified;
        if (blue < 600) continue;
        top = y;
        for (unsigned x = 0; x < picture.width; ++x)
            if (picture.at(x, y) == kVerified || isRed(picture.at(x, y))) {
                left = std::min(left, x);
                right = x;
            }
    }
    ASSERT_LT(top, picture.height) << "no strip found";
    const double width = right - left;  // the mark at the last nonce is centred on the right edge
    const unsigned middle = top + kStripHeight / 2;

    std::vector<unsigned> redColumns;
    for (unsigned x = left; x <= right; ++x)
        if (isRed(picture.at(x, middle))) redColumns.push_back(x);
    for (const double fraction : marks) {
        const double x = left + fraction * width;
        bool found = false;
        for (const unsigned column : redColumns)
            found = found || std::abs(column - x) <= 2.0;
        EXPECT_TRUE(found) << "no red mark at x " << x << " for the missed solution at " << fraction << " of the range";
    }
    for (const unsigned column : redColumns) {
        bool named = false;
        for (const double fraction : marks)
            named = named || std::abs(column - (left + fraction * width)) <= 2.0;
        EXPECT_TRUE(named) << "red at column " << column << " where no solution was missed";
    }
}

}  // namespace
