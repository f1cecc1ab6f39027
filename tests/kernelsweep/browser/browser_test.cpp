// kernelsweep's HTML page in a real browser (headless Chromium): it loads
// without a console message, a kernel wrong at local ids 32..63 of every
// work-group draws each strip cell orange over blue and its local-id bars on
// the right half only (read back from a screenshot's pixels), and the page
// looks the same with no network at all.

#include <sched.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"
#include "headless_chromium.h"
#include "kernel_sources.h"
#include "temp_dir.h"

namespace {

using browsertest::Picture;
using browsertest::Rgb;
using testproc::Launch;
using testproc::Outcome;

constexpr Rgb kBlue = {0x00, 0x72, 0xB2};    // right items
constexpr Rgb kOrange = {0xE6, 0x9F, 0x00};  // wrong items
constexpr Rgb kBlack = {0x00, 0x00, 0x00};   // axes

class Browser : public ::testing::Test {
  protected:
    // One sweep for the group: the wave32 lane kernel over 8 work-groups of 64.
    static void SetUpTestSuite() {
        folder = new testproc::TempDir();
        folder->write("wave32.cl", sweeptest::faultyKernel("wave32_lane_index"));
        Launch launch;
        launch.argv = {KERNELSWEEP, "-s",      "wave32.cl", "-k",     "Init1",    "--start",
                       "0",         "--count", "512",       "--html", "page.html"};
        launch.env = {{"OCL_ICD_VENDORS", STANDIN_PLATFORM_VENDORS_DIR}, {"OCL_ICD_PLATFORM_SORT", "none"}};
        launch.workingDirectory = folder->path();
        sweep = new Outcome(testproc::runToEnd(launch, std::chrono::seconds(300)));
    }
    static void TearDownTestSuite() {
        delete sweep;
        delete folder;
    }
    void SetUp() override { ASSERT_EQ(sweep->exitStatus, 1) << testproc::describe(*sweep); }

    static Outcome chromium(const std::vector<std::string>& arguments, const std::string& page,
                            bool withoutNetwork = false) {
        return browsertest::chromium(arguments, page, folder->file("profile"), withoutNetwork);
    }

    static Picture screenshot(const std::string& name, bool withoutNetwork = false) {
        const std::string path = folder->file(name);
        std::vector<std::string> arguments = {"--screenshot=" + path, "--window-size=1100,1300"};
        Outcome shot = chromium(arguments, folder->file("page.html"), withoutNetwork);
        if (withoutNetwork && shot.exitStatus != 0 && shot.err.find("unshare") != std::string::npos) {
            // A container that may not make namespaces: every connection and name look-up refused instead.
            arguments.insert(arguments.end(),
                             {"--proxy-server=http://127.0.0.1:9", "--host-resolver-rules=MAP * ~NOTFOUND"});
            shot = chromium(arguments, folder->file("page.html"));
        }
        EXPECT_EQ(shot.exitStatus, 0) << testproc::describe(shot);
        Picture picture;
        EXPECT_TRUE(browsertest::readPng(path, picture)) << path;
        return picture;
    }

    static testproc::TempDir* folder;
    static Outcome* sweep;
};

testproc::TempDir* Browser::folder = nullptr;
Outcome* Browser::sweep = nullptr;

TEST_F(Browser, PageLoadsWithoutConsoleMessages) {
    const Outcome loaded = chromium({"--dump-dom"}, folder->file("page.html"));
    ASSERT_EQ(loaded.exitStatus, 0) << testproc::describe(loaded);
    EXPECT_NE(loaded.out.find("<section class=\"run\""), std::string::npos) << "the page was laid out";
    EXPECT_EQ(browsertest::consoleLines(loaded.err), std::vector<std::string>{}) << loaded.err;

    // The check itself sees a page that does log.
    folder->write("planted.html", "<!DOCTYPE html><p>x</p><script>console.error('planted')</script>\n");
    const Outcome planted = chromium({"--dump-dom"}, folder->file("planted.html"));
    EXPECT_EQ(browsertest::consoleLines(planted.err).size(), 1u) << planted.err;
}

// The first run of rows from y on (down the picture) whose pixels of colour
// span at least minimum columns; returns the first such row, or height.
unsigned firstRowWith(const Picture& picture, const Rgb& colour, unsigned minimum, unsigned from = 0) {
    for (unsigned y = from; y < picture.height; ++y) {
        unsigned count = 0;
        for (unsigned x = 0; x < picture.width; ++x)
            count += picture.at(x, y) == colour;
        if (count >= minimum) return y;
    }
    return picture.height;
}

// The leftmost and rightmost pixel of colour in row y.
std::pair<unsigned, unsigned> extent(const Picture& picture, unsigned y, const Rgb& colour) {
    unsigned left = picture.width, right = 0;
    for (unsigned x = 0; x < picture.width; ++x)
        if (picture.at(x, y) == colour) {
            left = std::min(left, x);
            right = x;
        }
    return {left, right};
}

TEST_F(Browser, KnownShapeDrawsEachCellInItsColoursAtItsPlace) {
    const Picture picture = screenshot("page.png");
    ASSERT_GT(picture.width, 0u);

    // The strip: every one of the 8 cells half wrong (orange, on top) and half right (blue, below), so the
    // strip's top half is one orange band across the plot and its bottom half one blue band.
    const unsigned stripTop = firstRowWith(picture, kOrange, 600);
    ASSERT_LT(stripTop, picture.height) << "no strip found";
    const unsigned stripMiddle = firstRowWith(picture, kBlue, 600, stripTop);
    ASSERT_LT(stripMiddle, picture.height);
    const unsigned halfHeight = stripMiddle - stripTop;
    EXPECT_GE(halfHeight, 20u);
    const unsigned axis = firstRowWith(picture, kBlack, 600, stripMiddle);
    EXPECT_NEAR(static_cast<double>(axis - stripMiddle), halfHeight, 2.0) << "the two shares are equal";
    const auto [plotLeft, plotRight] = extent(picture, axis, kBlack);
    const double cellWidth = (plotRight - plotLeft + 1) / 8.0;
    for (unsigned cell = 0; cell < 8; ++cell) {
        SCOPED_TRACE(cell);
        const unsigned x = plotLeft + static_cast<unsigned>(cellWidth * (cell + 0.5));
        EXPECT_EQ(picture.at(x, stripTop + halfHeight / 2), kOrange);
        EXPECT_EQ(picture.at(x, stripMiddle + halfHeight / 2), kBlue);
    }

    // The local-id chart below: bars for local ids 32..63 only, the right half of its axis.
    const unsigned barsTop = firstRowWith(picture, kOrange, 200, axis + 2);
    ASSERT_LT(barsTop, picture.height) << "no local-id bars found";
    const unsigned barsAxis = firstRowWith(picture, kBlack, 600, barsTop);
    ASSERT_LT(barsAxis, picture.height);
    const auto [chartLeft, chartRight] = extent(picture, barsAxis, kBlack);
    const auto [barsLeft, barsRight] = extent(picture, barsTop + 5, kOrange);
    const double middle = (chartLeft + chartRight) / 2.0;
    EXPECT_NEAR(barsLeft, middle, 3.0);
    EXPECT_NEAR(barsRight, chartRight, 3.0);
}

// With --repeat the page draws a grid of devices and passes: the stand-in's
// long device name stands whole beside it, wrapped, and every line of it
// inside the picture (measured by the browser's own layout).
TEST_F(Browser, DeviceNamesInThePassesGridWrapWhole) {
    Launch launch;
    launch.argv = {KERNELSWEEP, "-k", "Init1", "--count", "64", "--repeat", "2", "--html", "grid.html"};
    launch.env = {{"OCL_ICD_VENDORS", STANDIN_PLATFORM_VENDORS_DIR}, {"OCL_ICD_PLATFORM_SORT", "none"}};
    launch.workingDirectory = folder->path();
    folder->write("kernels.cl", sweeptest::sampleKernels());
    const Outcome swept = testproc::runToEnd(launch, std::chrono::seconds(300));
    ASSERT_EQ(swept.exitStatus, 0) << testproc::describe(swept);
    const std::string deviceLine = swept.out.substr(swept.out.find("\ndevice 0: \"") + 1);
    const std::string name = deviceLine.substr(11, deviceLine.find('"', 11) - 11);
    ASSERT_GT(name.size(), 34u) << "a name too long for one line: " << deviceLine;

    // The page as written, and a script that reports each grid label's lines and whether its box lies
    // inside its picture.
    const std::string measure =
        "<script>const seen=[];for(const t of document.querySelectorAll('svg.device-grid text.grid-label')){"
        "const box=t.getBBox(),width=t.ownerSVGElement.viewBox.baseVal.width;"
        "seen.push((box.x>=0&&box.x+box.width<=width?'inside':'cut')+':'+"
        "Array.from(t.querySelectorAll('tspan')).map(s=>s.textContent).join(' '));}"
        "document.body.setAttribute('data-grid-labels',seen.join('|'));</script>\n";
    folder->write("measured.html", testproc::readFile(folder->file("grid.html")) + measure);
    const Outcome loaded = chromium({"--dump-dom"}, folder->file("measured.html"));
    ASSERT_EQ(loaded.exitStatus, 0) << testproc::describe(loaded);
    const std::string attribute = "data-grid-labels=\"";
    const std::size_t at = loaded.out.find(attribute);
    ASSERT_NE(at, std::string::npos) << loaded.out.substr(0, 2000);
    const std::string labels = loaded.out.substr(at + attribute.size(),
                                                 loaded.out.find('"', at + attribute.size()) - at - attribute.size());
    EXPECT_EQ(labels, "inside:device 0 " + name);
}

TEST_F(Browser, PageIsTheSameWithTheNetworkOff) {
    const Picture online = screenshot("online.png");
    const Picture offline = screenshot("offline.png", true);
    ASSERT_GT(online.width, 0u);
    EXPECT_EQ(online.width, offline.width);
    EXPECT_EQ(online.height, offline.height);
    EXPECT_TRUE(online.rgb == offline.rgb) << "the pictures differ";
}

}  // namespace
