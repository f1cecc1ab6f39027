// kernelsweep as a user runs it: the command line's roads, --reference, and
// sweeps on the stand-in AMD platform (PoCL's CPU devices presented as GPUs):
// the sample kernels passing, each faulty kernel failing in the run that shows
// its mistake with the matching hint, devices side by side, a refused launch,
// SIGINT, and reports that cannot be written.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cachegen/epoch_cache.h"
#include "cachegen/generated_cache.h"
#include "child_process.h"
#include "expected_items.h"
#include "kernel_sources.h"
#include "refhash/dataset_item.h"
#include "temp_dir.h"
#include "text_lines.h"

namespace {

using testproc::Launch;
using testproc::Outcome;

const testproc::Environment kStandIn = {{"OCL_ICD_VENDORS", STANDIN_PLATFORM_VENDORS_DIR},
                                        {"OCL_ICD_PLATFORM_SORT", "none"}};

Outcome run(const std::vector<std::string>& args, const testproc::Environment& env = kStandIn,
            const std::string& directory = "", const std::string& stdoutPath = "") {
    Launch launch;
    launch.argv = {KERNELSWEEP};
    launch.argv.insert(launch.argv.end(), args.begin(), args.end());
    launch.env = env;
    launch.workingDirectory = directory;
    launch.stdoutPath = stdoutPath;
    return testproc::runToEnd(launch, std::chrono::seconds(300));
}

using testproc::contains;
using testproc::lastOf;
using testproc::lines;
using testproc::linesStarting;
using testproc::screenLines;

// Whether a run line is of scenario: "PASS Init1 device 0 <scenario>: ...", "... <scenario> pass 2/3: ..."
// or, at a local size other than the scenario's, "... <scenario> local 64 (reqd_work_group_size): ...".
bool namesScenario(const std::string& runLine, const std::string& scenario) {
    return contains(runLine, " " + scenario + ":") || contains(runLine, " " + scenario + " pass ") ||
           contains(runLine, " " + scenario + " local ");
}

std::string itemLine(const std::vector<std::uint8_t>& cache, std::uint32_t items, std::uint32_t index) {
    return expected::referenceLine(cache, items, index);
}

// ---- The command line, without any device ----

struct Refusal {
    std::vector<std::string> args;
    const char* message;  // what the one stderr line holds
};

class CommandLineRoad : public ::testing::TestWithParam<Refusal> {};

TEST_P(CommandLineRoad, EndsWithOneLineAndStatus2) {
    testproc::TempDir dir;
    const Outcome outcome = run(GetParam().args, kStandIn, dir.path());
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(outcome.out, "");
    const std::vector<std::string> err = lines(outcome.err);
    ASSERT_EQ(err.size(), 1u) << outcome.err;
    EXPECT_EQ(err[0].rfind("kernelsweep: ", 0), 0u) << err[0];
    EXPECT_TRUE(contains(err[0], GetParam().message)) << err[0];
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, CommandLineRoad,
    ::testing::Values(Refusal{{"--count", "x"}, "--count: \"x\" is not a whole number"},
                      Refusal{{"--local", "0"}, "--local"}, Refusal{{"--epoch", "2048"}, "--epoch"},
                      Refusal{{"--start", "4294967295", "--count", "2"}, "beyond item 4294967295"},
                      Refusal{{"--frobnicate"}, "--frobnicate"}, Refusal{{"--type", "tpu"}, "--type"},
                      Refusal{{"-s", "missing.cl"}, "cannot read missing.cl: No such file or directory"},
                      // Options the chosen mode does not read, named beside it instead of ignored.
                      Refusal{{"--reference", "-d", "all", "-k", "Foo", "--local", "3"}, "--device and --reference: "},
                      Refusal{{"--isa", "gfx900", "-p", "nothing", "-d", "9"}, "--platform and --isa: "},
                      Refusal{{"--list", "--json", "-"}, "--json and --list: "}));

TEST(CommandLine, VersionIsTheProjects) {
    const Outcome outcome = run({"--version"});
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.out, std::string("kernelsweep ") + KERNELSWEEP_VERSION + "\n");
}

TEST(CommandLine, SourceThatNeverEndsIsRefused) {
    testproc::TempDir dir;
    ASSERT_EQ(symlink("/dev/zero", dir.file("kernels.cl").c_str()), 0);
    Launch launch;
    launch.argv = {KERNELSWEEP};
    launch.env = kStandIn;
    launch.workingDirectory = dir.path();
#if !defined(__SANITIZE_ADDRESS__)
    // A regression fails here instead of taking the machine's memory. (AddressSanitizer reserves
    // terabytes of address space for its shadow, so a sanitized program cannot start under a bound.)
    launch.addressSpaceLimit = 4ull << 30;
#endif
    const Outcome outcome = testproc::runToEnd(launch, std::chrono::seconds(60));
    EXPECT_EQ(outcome.exitStatus, 2) << testproc::describe(outcome);
    EXPECT_TRUE(contains(outcome.err, "cannot read kernels.cl: larger than 256 MiB")) << outcome.err;
}

TEST(CommandLine, IsaReportWithTheJsonAloneOnStandardOutput) {
#ifndef KERNELSWEEP_HAS_COMGR
    GTEST_SKIP() << "built without AMD's code object manager";
#endif
    testproc::TempDir dir;
    dir.write("kernels.cl", sweeptest::sampleKernels());
    const Outcome outcome = run({"--isa", "gfx900", "-k", "Init1", "--json", "-"}, {}, dir.path());
    ASSERT_EQ(outcome.exitStatus, 0) << testproc::describe(outcome);
    const nlohmann::json json = nlohmann::json::parse(outcome.out);
    EXPECT_EQ(json.at("version"), KERNELSWEEP_VERSION);
    ASSERT_EQ(json.at("isa").size(), 1u);
    EXPECT_EQ(json.at("isa")[0].at("kernel"), "Init1");
    EXPECT_EQ(linesStarting(outcome.err, "gfx900 Init1 ").size(), 1u) << outcome.err;
}

TEST(CommandLine, IsaPageChartsEachTargetAndKernel) {
#ifndef KERNELSWEEP_HAS_COMGR
    GTEST_SKIP() << "built without AMD's code object manager";
#endif
    testproc::TempDir dir;
    dir.write("kernels.cl", sweeptest::sampleKernels());
    // A page that cannot be written is refused before anything is compiled.
    const Outcome refused = run({"--isa", "gfx900", "--html", "missing/isa.html"}, {}, dir.path());
    EXPECT_EQ(refused.exitStatus, 2) << testproc::describe(refused);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "kernelsweep: cannot write --html missing/isa.html: No such file or directory\n");

    const Outcome outcome = run({"--isa", "gfx900,gfx1030", "-k", "Init1", "--html", "isa.html"}, {}, dir.path());
    ASSERT_EQ(outcome.exitStatus, 0) << testproc::describe(outcome);
    const std::string page = testproc::readFile(dir.file("isa.html"));
    for (const std::string& line : linesStarting(outcome.out, "gfx")) {
        // "gfx900 Init1 wave=64 vgpr=73 ... waves_per_simd=3 limit=vgpr": the page says the same counts.
        const std::size_t vgpr = line.find(" vgpr=") + 6, waves = line.find(" waves_per_simd=") + 16;
        const std::string count = line.substr(vgpr, line.find(' ', vgpr) - vgpr);
        const std::string wavesText = line.substr(waves, line.find(' ', waves) - waves);
        EXPECT_TRUE(
            contains(page, "<p class=\"next-wave\">Init1: " + count + " VGPRs, " + wavesText + " waves per SIMD; "))
            << line;
    }
    EXPECT_EQ(linesStarting(outcome.out, "gfx").size(), 2u) << outcome.out;
    std::size_t charts = 0;
    for (std::size_t at = page.find("class=\"step-chart\""); at != std::string::npos;
         at = page.find("class=\"step-chart\"", at + 1))
        ++charts;
    EXPECT_EQ(charts, 2u);
}

// ---- --reference ----

TEST(Reference, DefaultIsKernelchecksItems) {
    const Outcome outcome = run({"--reference"});
    ASSERT_EQ(outcome.exitStatus, 0) << testproc::describe(outcome);
    std::vector<std::uint8_t> cache(12345 * 64);
    cachegen::fillGeneratedCache(cache.data(), 12345);
    const std::vector<std::string> printed = lines(outcome.out);
    ASSERT_EQ(printed.size(), 64u);
    for (std::uint32_t i = 0; i < 64; ++i)
        EXPECT_EQ(printed[i], itemLine(cache, 12345, i));
}

TEST(Reference, GeneratedCacheOfAnySize) {
    const Outcome outcome = run({"--reference", "--cache-items", "1000", "--start", "990", "--count", "20"});
    ASSERT_EQ(outcome.exitStatus, 0) << testproc::describe(outcome);
    std::vector<std::uint8_t> cache(1000 * 64);
    cachegen::fillGeneratedCache(cache.data(), 1000);
    const std::vector<std::string> printed = lines(outcome.out);
    ASSERT_EQ(printed.size(), 20u);
    for (std::uint32_t i = 0; i < 20; ++i)
        EXPECT_EQ(printed[i], itemLine(cache, 1000, 990 + i));
}

TEST(Reference, EpochOneFromItsPublishedSeedAndSize) {
#if defined(__SANITIZE_ADDRESS__)
    // Two Caches of 264179 Items made at -O0 under the sanitizers take a minute; the epoch
    // scenario of the battery runs the same code there.
    GTEST_SKIP() << "values checked in the optimised build";
#endif
    // Epoch 1's seed and Cache size as published, not as the program computes them.
    const std::array<std::uint8_t, 32> seed = {0x29, 0x0d, 0xec, 0xd9, 0x54, 0x8b, 0x62, 0xa8, 0xd6, 0x03, 0x45,
                                               0xa9, 0x88, 0x38, 0x6f, 0xc8, 0x4b, 0xa6, 0xbc, 0x95, 0x48, 0x40,
                                               0x08, 0xf6, 0x36, 0x2f, 0x93, 0x16, 0x0e, 0xf3, 0xe5, 0x63};
    const std::uint32_t items = 264179;
    std::vector<std::uint8_t> cache(std::size_t{items} * 64);
    cachegen::fillCacheFromSeed(seed, items, cache.data());

    const Outcome outcome = run({"--reference", "--epoch", "1", "--start", "264170", "--count", "16"});
    ASSERT_EQ(outcome.exitStatus, 0) << testproc::describe(outcome);
    const std::vector<std::string> printed = lines(outcome.out);
    ASSERT_EQ(printed.size(), 16u);
    for (std::uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(printed[i], itemLine(cache, items, 264170 + i));
}

TEST(Reference, FullOutputIsStatus2WithTheReason) {
    for (const char* count : {"1", "300000"}) {
        const Outcome outcome = run({"--reference", "--count", count}, kStandIn, "", "/dev/full");
        EXPECT_EQ(outcome.exitStatus, 2) << count;
        EXPECT_EQ(outcome.err, "kernelsweep: cannot write the items: No space left on device\n") << count;
    }
}

// ---- Sweeps on the stand-in ----

class StandIn : public ::testing::Test {
  protected:
    void SetUp() override { dir.write("kernels.cl", sweeptest::sampleKernels()); }
    Outcome sweep(const std::vector<std::string>& args, testproc::Environment env = kStandIn,
                  const std::string& stdoutPath = "") {
        return run(args, env, dir.path(), stdoutPath);
    }
    testproc::TempDir dir;
};

// Kernels of our own that give the right items wherever they run, over or at
// what an AMD GPU gives them: the stand-in (PoCL, which enforces nothing and
// reports 2 MiB of local memory and 2 MiB of constant buffer) holds them to the
// 64 KiB of local memory of AMD GPUs and to its own constant buffer limit.
struct LimitRun {
    const char* what;
    const char* kernel;  // limit_kernels/<kernel>.cl
    std::vector<std::string> args;
    const char* reason;  // after "local 64: " on the FAIL line; null: the run passes
};

TEST_F(StandIn, KernelsOverALimitFailWithTheResourceTheirFigureAndTheLimit) {
    const std::vector<std::string> oneLaunch = {"--start", "0", "--count", "64"};
    const auto with = [&](std::vector<std::string> more) {
        more.insert(more.end(), oneLaunch.begin(), oneLaunch.end());
        return more;
    };
    const LimitRun runs[] = {
        {"local arrays for groups of 1088: 69632 B", "local_staging", oneLaunch,
         "local memory 69632 B per work-group exceeds the 65536 B OpenCL gives a work-group on AMD GPUs"},
        {"local arrays for groups of 1024: 65536 B, at the limit", "local_staging",
         with({"--build-options", "-cl-std=CL2.0 -Werror -DSTAGED_ITEMS=1024"}), nullptr},
        {"a __constant Cache of 2 MiB, at the limit", "constant_cache", with({"--cache-items", "32768"}), nullptr},
        {"a __constant Cache one Item over 2 MiB", "constant_cache", with({"--cache-items", "32769"}),
         "__constant Cache of 2097216 B exceeds the device's 2097152 B of constant buffer "
         "(CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE)"},
    };
    for (const LimitRun& c : runs) {
        SCOPED_TRACE(c.what);
        dir.write("limit.cl", sweeptest::limitKernel(c.kernel));
        std::vector<std::string> args = {"-s", "limit.cl", "-k", "Init1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome outcome = sweep(args);
        ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
        const std::vector<std::string> runLines = linesStarting(outcome.out, c.reason ? "FAIL Init1 " : "PASS Init1 ");
        ASSERT_EQ(runLines.size(), 1u) << outcome.out << outcome.err;
        const std::string& line = runLines[0];
        if (c.reason) {
            EXPECT_EQ(outcome.exitStatus, 1);
            const std::string ending = std::string(" range: ") + c.reason;
            ASSERT_GE(line.size(), ending.size()) << line;
            EXPECT_EQ(line.substr(line.size() - ending.size()), ending);
        } else {
            // Within the limits: the usual line, nothing after its rate (the figures stand on the kernel's line).
            EXPECT_EQ(outcome.exitStatus, 0) << outcome.out;
            EXPECT_TRUE(contains(line, ": 64 of 64 match, ")) << line;
            EXPECT_EQ(line.find(';'), std::string::npos) << "nothing after the rate: " << line;
        }
        // Either way, one run line and nothing under it but, for a failure, the command that repeats it.
        const std::vector<std::string> all = lines(outcome.out);
        auto at = std::find(all.begin(), all.end(), line);
        ASSERT_NE(at + 1, all.end()) << outcome.out;
        if (c.reason) {
            EXPECT_EQ(at[1].rfind("  run it alone: ", 0), 0u) << outcome.out;
            ++at;
            ASSERT_NE(at + 1, all.end()) << outcome.out;
        }
        EXPECT_NE(at[1].rfind("  ", 0), 0u) << outcome.out;
    }
}

TEST_F(StandIn, SampleKernelsPassTheBattery) {
    const Outcome outcome = sweep({"--json", "battery.json"});
    ASSERT_EQ(outcome.exitStatus, 0) << testproc::describe(outcome);
    EXPECT_EQ(linesStarting(outcome.out, "scenario ").size(), 8u);
    // PoCL has no non-uniform work-groups: the PASS says that launches ending in a smaller group went unchecked.
    const char* const unchecked =
        "non-uniform launches not checked: device 0 has no non-uniform work-groups (scenario non-uniform-launch "
        "left out)";
    EXPECT_EQ(linesStarting(outcome.out, "note: "), std::vector<std::string>{std::string("note: ") + unchecked})
        << outcome.out;
    EXPECT_FALSE(contains(outcome.out, "non-uniform-launch:")) << "no run of the scenario left out";
    const nlohmann::json json = nlohmann::json::parse(testproc::readFile(dir.file("battery.json")));
    EXPECT_EQ(json.at("notes"), nlohmann::json::array({unchecked}));
    EXPECT_EQ(json.at("scenarios").size(), 8u);
    const std::vector<std::string> runs = linesStarting(outcome.out, "PASS ");
    EXPECT_EQ(runs.size(), 16u) << outcome.out;
    for (const char* scenario : {"kernelcheck-launch", "across-cache-end", "epoch0-tail", "large-cache", "small-cache",
                                 "epoch1-across-2^24", "up-to-2^32", "wide-launch"})
        for (const char* kernel : {"PASS Init1 ", "PASS Init2 "}) {
            bool found = false;
            for (const std::string& line : runs)
                found = found || (line.rfind(kernel, 0) == 0 && namesScenario(line, scenario));
            EXPECT_TRUE(found) << kernel << scenario;
        }
    EXPECT_TRUE(linesStarting(outcome.out, "FAIL").empty());
    // Within every limit: no remark after the run's rate.
    for (const std::string& line : runs)
        EXPECT_EQ(line.find(';'), std::string::npos) << line;
    // Init2 declares reqd_work_group_size(64): it runs the wide launch in work-groups of 64, Init1 in 256
    // (the scenario's size, on the scenario's line).
    for (const std::string& line : runs) {
        if (!namesScenario(line, "wide-launch")) continue;
        if (line.rfind("PASS Init2 ", 0) == 0)
            EXPECT_TRUE(contains(line, " wide-launch local 64 (reqd_work_group_size): ")) << line;
        else
            EXPECT_TRUE(contains(line, " wide-launch: ")) << line;
    }
    EXPECT_TRUE(contains(outcome.out, "\nscenario wide-launch: ") &&
                contains(outcome.out.substr(outcome.out.find("\nscenario wide-launch: ")), ", local 256\n"))
        << outcome.out;
    // 64 + 4161 + 1024 + 1024 + 256 + 512 + 1000 + 65836 items per kernel.
    EXPECT_EQ(lastOf(lines(outcome.out)), "PASS: 16 runs, 147754 of 147754 items match");
    // Readable in a terminal of 120 columns: the device and the kernels' figures named once, not on every run.
    for (const std::string& line : lines(outcome.out))
        EXPECT_LE(line.size(), 120u) << line;
    EXPECT_EQ(linesStarting(outcome.out, "kernel Init1 on device 0: private ").size(), 1u) << outcome.out;
    EXPECT_EQ(outcome.err, "") << "no progress when standard error is no terminal";
}

// The device's build log points at the user's file, not the implementation's copy of it.
TEST_F(StandIn, BuildLogNamesTheUsersSourceFile) {
    dir.write("warns.cl", sweeptest::withCompilerWarning());
    const Outcome outcome = sweep({"-s", "warns.cl", "-k", "Init1"});
    EXPECT_EQ(outcome.exitStatus, 2) << testproc::describe(outcome);
    EXPECT_TRUE(contains(outcome.err, "warns.cl:")) << outcome.err;
    EXPECT_FALSE(contains(outcome.err, "tempfile_")) << outcome.err;
}

// A failed build: every line on standard error carries the program's prefix or is
// quoted under one (the build log), the compiler's own words from inside the worker included.
TEST_F(StandIn, AFailedBuildsLinesAllCarryThePrefixOrAreQuoted) {
    dir.write("broken.cl",
              "kernel void Init1(global const uint* cache, global uint* result, uint itemCount,\n"
              "                  uint itemsToDerive, uint startIndex) { result[0] = undeclaredThing; }\n");
    const Outcome outcome = sweep({"-s", "broken.cl", "-k", "Init1"});
    EXPECT_EQ(outcome.exitStatus, 2) << testproc::describe(outcome);
    const std::vector<std::string> err = lines(outcome.err);
    ASSERT_FALSE(err.empty());
    for (const std::string& line : err)
        EXPECT_TRUE(line.rfind("kernelsweep: ", 0) == 0 || line.rfind("  ", 0) == 0) << line << "\nin\n" << outcome.err;
    EXPECT_EQ(linesStarting(outcome.err, "kernelsweep: the build failed on device 0 ").size(), 1u) << outcome.err;
    EXPECT_TRUE(contains(outcome.err, "\n  ") && contains(outcome.err, "undeclaredThing")) << outcome.err;
    // PoCL's compiler says how many errors it found on the worker's own standard error.
    EXPECT_TRUE(contains(outcome.err, "kernelsweep: worker: 1 error generated.\n")) << outcome.err;
}

// A source missing from the current folder names that folder and the option for another.
TEST(CommandLine, MissingSourceNamesTheFolderAndTheOption) {
    testproc::TempDir empty;
    const Outcome outcome = run({}, kStandIn, empty.path());
    EXPECT_EQ(outcome.exitStatus, 2) << testproc::describe(outcome);
    EXPECT_TRUE(contains(outcome.err,
                         "cannot read kernels.cl: No such file or directory (looked for in the current "
                         "folder " +
                             empty.path() + "; -s FILE names another source)"))
        << outcome.err;
}

TEST_F(StandIn, ProgressOnATerminal) {
    Launch launch;
    launch.argv = {KERNELSWEEP, "-k", "Init1", "--count", "64", "--repeat", "2"};
    launch.env = kStandIn;
    launch.workingDirectory = dir.path();
    launch.input = testproc::Input::Terminal;
    const Outcome outcome = testproc::runToEnd(launch, std::chrono::seconds(60));
    ASSERT_EQ(outcome.exitStatus, 0) << testproc::describe(outcome);
    EXPECT_TRUE(contains(outcome.out, "\r64 of 128 items, ")) << outcome.out;
    EXPECT_TRUE(contains(outcome.out, " items/s, 0:")) << outcome.out;
    EXPECT_TRUE(contains(outcome.out, "\r\033[K")) << "the line is wiped before the report goes on";
}

// The item counts of the progress drawings "\r[about ]N of <total> items" in text,
// each marked whether it was drawn as an estimate.
struct DrawnCount {
    std::uint64_t items;
    bool estimated;
};
std::vector<DrawnCount> drawnCounts(const std::string& text, std::uint64_t total) {
    std::vector<DrawnCount> counts;
    const std::string ofTotal = " of " + std::to_string(total) + " items";
    for (std::size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', at + 1)) {
        std::size_t digits = at + 1;
        const bool estimated = text.compare(digits, 6, "about ") == 0;
        if (estimated) digits += 6;
        std::size_t end = digits;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        if (end > digits && text.compare(end, ofTotal.size(), ofTotal) == 0)
            counts.push_back({std::stoull(text.substr(digits, end - digits)), estimated});
    }
    return counts;
}

// The progress line moves inside a long slice. The first launch, before its
// kernel has a measured pace, shows how long it has run; the second pass's
// launch counts items on from the pace the first one measured, marked as an
// estimate, before its slice comes back. Read between known lines of the
// report, not timed; each launch is long enough (seconds on the stand-in) for
// the half-second redraws to fall inside it on a quiet machine, and on a busy
// one the first drawing inside the launch may already show the estimate at
// the launch's end, which still moved.
TEST_F(StandIn, ProgressMovesInsideALongSlice) {
    constexpr std::uint64_t kPassItems = 600000;
    constexpr std::uint64_t kTotal = 2 * kPassItems;
    Launch launch;
    launch.argv = {KERNELSWEEP, "-k", "Init1", "--count", std::to_string(kPassItems), "--repeat", "2"};
    launch.env = kStandIn;
    launch.workingDirectory = dir.path();
    launch.input = testproc::Input::Terminal;
    const Outcome outcome = testproc::runToEnd(launch, std::chrono::seconds(300));
    ASSERT_EQ(outcome.exitStatus, 0) << testproc::describe(outcome);
    const std::size_t launchStarts = outcome.out.find("scenario range: ");
    const std::size_t firstRun = outcome.out.find("PASS Init1 device 0 range pass 1/2: ");
    const std::size_t secondRun = outcome.out.find("PASS Init1 device 0 range pass 2/2: ");
    ASSERT_LT(launchStarts, firstRun) << outcome.out;
    ASSERT_LT(firstRun, secondRun) << outcome.out;
    const std::string ofTotal = " of " + std::to_string(kTotal) + " items";
    const std::string first = outcome.out.substr(launchStarts, firstRun - launchStarts);
    EXPECT_TRUE(contains(first, "\r0" + ofTotal + ", 0%, launch running 0:0")) << first;
    const std::string second = outcome.out.substr(firstRun, secondRun - firstRun);
    const std::vector<DrawnCount> counts = drawnCounts(second, kTotal);
    EXPECT_TRUE(std::any_of(counts.begin(), counts.end(), [&](const DrawnCount& n) {
        return n.items > kPassItems && (n.estimated || n.items < kTotal);
    })) << "the count moves inside the second slice: " << second;
    EXPECT_TRUE(contains(second, "\rabout ")) << second;
    EXPECT_TRUE(contains(second, ofTotal + " (estimated), ")) << second;
}

// The first Ctrl-C says what the sweep waits for, on which device and run, how
// many items are left and about how long they take; a second one ends the
// launch in progress at once and still writes the JSON and the page of the
// run that finished, marked interrupted; the program then ends by SIGINT.
TEST_F(StandIn, SigintSaysWhatItWaitsForAndASecondOneStillWritesTheReports) {
    Launch launch;
    launch.argv = {KERNELSWEEP, "-k",          "Init1",     "--count", "100000", "--repeat",
                   "2",         "--json",      "result.json", "--html",  "page.html"};
    launch.env = kStandIn;
    launch.workingDirectory = dir.path();
    launch.input = testproc::Input::Terminal;
    // An estimate is drawn only inside the second pass's launch: the first measured the pace.
    launch.signals = {{[](const std::string& out) { return contains(out, "\rabout "); }, SIGINT},
                      {[](const std::string& out) {
                           const std::size_t waiting = out.find("kernelsweep: waiting for device 0 ");
                           return waiting != std::string::npos && out.find('\n', waiting) != std::string::npos;
                       },
                       SIGINT}};
    const Outcome outcome = testproc::runToEnd(launch, std::chrono::seconds(300));
    EXPECT_EQ(outcome.termSignal, SIGINT) << testproc::describe(outcome) << outcome.out;
    const std::vector<std::string> shown = screenLines(outcome.out);
    std::vector<std::string> notices;
    for (const std::string& line : shown)
        if (line.rfind("kernelsweep: ", 0) == 0) notices.push_back(line);
    ASSERT_EQ(notices.size(), 3u) << outcome.out;
    EXPECT_EQ(notices[0], "kernelsweep: finishing the launch in progress; Ctrl-C again to quit");
    const std::string waiting = "kernelsweep: waiting for device 0 to finish Init1 range pass 2/2: about ";
    EXPECT_EQ(notices[1].rfind(waiting, 0), 0u) << notices[1];
    EXPECT_TRUE(contains(notices[1], " items left, about 0:")) << notices[1];
    const std::string estimated = " (estimated)";
    EXPECT_EQ(notices[1].substr(notices[1].size() - std::min(notices[1].size(), estimated.size())), estimated)
        << notices[1];
    const std::uint64_t left = std::stoull(notices[1].substr(waiting.size()));
    EXPECT_GT(left, 0u);
    EXPECT_LE(left, 100000u);
    EXPECT_EQ(notices[2], "kernelsweep: ending the launches in progress; reporting the runs that finished; "
                          "Ctrl-C again to quit at once");
    // The launch in progress was not waited for: only the first pass is reported.
    EXPECT_EQ(linesStarting(outcome.out, "PASS Init1 device 0 range pass 2/2").size(), 0u) << outcome.out;
    EXPECT_EQ(lastOf(shown).rfind("INTERRUPTED: 1 of 2 runs finished, 0 failed", 0), 0u) << outcome.out;
    const nlohmann::json json = nlohmann::json::parse(testproc::readFile(dir.file("result.json")));
    EXPECT_EQ(json.at("verdict"), "interrupted");
    EXPECT_EQ(json.at("runs").size(), 1u);
    const std::string page = testproc::readFile(dir.file("page.html"));
    EXPECT_TRUE(contains(page, "<h1 class=\"interrupted\">")) << page.substr(0, 2000);
    EXPECT_TRUE(contains(page, "<p class=\"interrupted\">Interrupted: 1 of 2 runs finished before SIGINT"))
        << page.substr(0, 2000);
}

TEST_F(StandIn, ListNamesPlatformsAndDevices) {
    const Outcome outcome = sweep({"--list"});
    ASSERT_EQ(outcome.exitStatus, 0) << testproc::describe(outcome);
    EXPECT_TRUE(contains(outcome.out, "AMD stand-in")) << outcome.out;
    EXPECT_TRUE(contains(outcome.out, "pthread")) << outcome.out;
}

TEST_F(StandIn, JsonOnStandardOutputAloneRunLinesOnStandardError) {
    const Outcome outcome =
        sweep({"-k", "Init1", "--start", "12000", "--count", "700", "--local", "100", "--json", "-"});
    ASSERT_EQ(outcome.exitStatus, 0) << testproc::describe(outcome);
    const nlohmann::json json = nlohmann::json::parse(outcome.out);
    EXPECT_EQ(json.at("verdict"), "pass");
    EXPECT_EQ(json.at("version"), KERNELSWEEP_VERSION);
    ASSERT_EQ(json.at("runs").size(), 1u);
    const nlohmann::json& runJson = json.at("runs")[0];
    EXPECT_EQ(runJson.at("kernel"), "Init1");
    EXPECT_EQ(runJson.at("start"), 12000);
    EXPECT_EQ(runJson.at("count"), 700);
    EXPECT_EQ(runJson.at("local_size"), 100);
    EXPECT_EQ(runJson.at("checked"), 700);
    EXPECT_EQ(runJson.at("matching"), 700);
    EXPECT_EQ(runJson.at("written_outside"), false);
    EXPECT_TRUE(runJson.at("error").is_null());
    EXPECT_GT(runJson.at("kernel_seconds").get<double>(), 0.0);
    EXPECT_EQ(linesStarting(outcome.err, "PASS Init1 ").size(), 1u) << outcome.err;
}

struct FaultyKernel {
    const char* file;
    const char* failingScenario;      // its first failing run
    const char* hint;                 // text of the hint the report must carry
    const char* ranges;               // that run's failing ranges, as the text lists them
    const char* misplaced = nullptr;  // where its first wrong item came from, when it is a host item
};

// across-cache-end is items 10265..14425 (4161) at local 64 over a Cache of 12345 Items; epoch0-tail items
// 16776162..16777185 (1024).
const FaultyKernel kFaultyKernels[] = {
    // Every work-group writes the first one's place: only items 0..63 of the range are written.
    // Unwritten later groups do not tell a local-id index from a group that skipped its items.
    {"local_id_index", "across-cache-end", "only the first work-group's items were written",
     "unwritten 10329..14425 (4097)"},
    // Later groups repeating the first group's items do.
    {"local_id_repeats", "across-cache-end", "item index taken from get_local_id instead of get_global_id?",
     "wrong 10329..14425 (4097)", "item 10329 holds host item 10265"},
    {"start_index_ignored", "across-cache-end", "startIndex ignored?", "wrong 10265..14425 (4161)",
     "item 10265 holds host item 0"},
    {"start_index_double_counted", "across-cache-end", "startIndex added twice?", "wrong 10265..14425 (4161)",
     "item 10265 holds host item 20530"},
    // Stored 10265 items further on: past the buffer, so nothing of the range is written.
    {"result_at_dataset_index", "across-cache-end", "items stored at result[startIndex + i]",
     "unwritten 10265..14425 (4161)"},
    // The last work-group's 63 spare work-items write the items after the range.
    {"no_bounds_check", "across-cache-end", "no bounds check against itemsToDerive?",
     "written outside 14426..14488 (63)"},
    {"seed_not_modulo", "across-cache-end", "seed Item not taken modulo itemCount?", "wrong 12345..14425 (2081)"},
    // Items 4096..4160 of the range land on items 0..64.
    {"result_offset_16bit", "across-cache-end", "result offset kept in 16 bits?",
     "wrong 10265..10329 (65), unwritten 14361..14425 (65)", "item 10265 holds host item 14361"},
    {"sign_extended_halves", "epoch0-tail", "16-bit Cache halves read as signed?", "wrong 16776162..16777185 (1024)"},
    // Nothing written here (10265 >= 4161); the wide launch's tail of 200 unwritten items names the cause.
    {"items_to_derive_as_end", "across-cache-end", "itemsToDerive read as the end of the range",
     "unwritten 10265..14425 (4161)"},
    {"bounds_check_off_by_one", "across-cache-end", "bounds check off by one", "written outside 14426..14426 (1)"},
    // wide-launch is items 200..66035 (65836) in one launch at local 256 over a Cache of 1031 Items.
    {"group_size_taken_as_64", "wide-launch", "work-group size taken as 64 instead of get_local_size(0)?",
     "unwritten 16904..66035 (49132)"},
    {"launch_index_16bit", "wide-launch", "index kept in 16 bits?", "unwritten 65736..66035 (300)"},
    // epoch1-across-2^24 is items 16776960..16777471 (512).
    {"parent_selector_24bit", "epoch1-across-2^24", "computed in 24 bits", "wrong 16777216..16777471 (256)"},
};

// The run line of kernel in scenario and the indented lines under it, each read whole.
std::string runBlock(const std::string& out, const std::string& kernel, const std::string& scenario) {
    std::string block;
    bool inside = false;
    for (const std::string& line : testproc::unwrappedLines(out)) {
        const bool runLine = line.rfind("PASS ", 0) == 0 || line.rfind("FAIL ", 0) == 0;
        if (runLine)
            inside = line.substr(5).rfind(kernel + " ", 0) == 0 && namesScenario(line, scenario);
        else if (line.rfind("  ", 0) != 0)
            inside = false;
        if (inside) block += line + "\n";
    }
    return block;
}

// A kernel that claims its places from a local counter it never sets to 0:
// what its later work-groups find there depends on the device (PoCL keeps the
// counter between groups, and between launches as its threads happen to run
// them), so it fails with some groups or all of them unwritten; no hint may
// then blame get_local_id, whose evidence is groups repeating the first one's items.
constexpr const char* kLocalCounterKernel = "local_counter_never_zeroed";

// Every faulty kernel beside the sample's, each under its file's name, in one
// battery (one test, one process: the Caches and the host's items are made
// once for all of them).
TEST_F(StandIn, FaultyKernelsFailTheRunThatShowsTheirMistakeWithItsHint) {
    std::string source = sweeptest::sampleKernels();
    std::vector<std::string> args = {"-s", "faulty.cl", "--timeout", "60", "-k", "Init1", "--json", "faulty.json"};
    for (const FaultyKernel& kernel : kFaultyKernels) {
        source += sweeptest::renamedKernel(kernel.file, kernel.file);
        args.push_back("-k");
        args.push_back(kernel.file);
    }
    source += sweeptest::renamedKernel(kLocalCounterKernel, kLocalCounterKernel);
    args.insert(args.end(), {"-k", kLocalCounterKernel});
    dir.write("faulty.cl", source);
    const Outcome outcome = sweep(args);
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.out << outcome.err;
    EXPECT_EQ(linesStarting(outcome.out, "PASS Init1 ").size(), 8u) << outcome.out;
    EXPECT_EQ(lastOf(lines(outcome.out)).rfind("FAIL: ", 0), 0u);

    for (const FaultyKernel& faulty : kFaultyKernels) {
        SCOPED_TRACE(faulty.file);
        const std::string kernel = faulty.file;
        // kernelcheck's own launch cannot see any of these mistakes.
        EXPECT_EQ(runBlock(outcome.out, kernel, "kernelcheck-launch").rfind("PASS ", 0), 0u);
        const std::vector<std::string> failed = linesStarting(outcome.out, "FAIL " + kernel + " ");
        ASSERT_FALSE(failed.empty()) << outcome.out;
        EXPECT_TRUE(namesScenario(failed.front(), faulty.failingScenario)) << failed.front();
        // The hint stands under the failed run, or after the runs naming the kernel and the run.
        const std::string block = runBlock(outcome.out, kernel, faulty.failingScenario);
        const std::string lateHint = "hint for " + kernel + " on device 0, " + faulty.failingScenario + ": ";
        const std::string hint = faulty.hint;
        const std::string cause = hint.rfind("hint: ", 0) == 0 ? hint.substr(6) : hint;
        bool found = contains(block, faulty.hint);
        for (const std::string& line : testproc::entriesStarting(outcome.out, lateHint))
            found = found || contains(line, cause);
        EXPECT_TRUE(found) << block;
        // No hint of this kernel, in any run, names another cause.
        for (const std::string& line : testproc::entriesStarting(outcome.out, "hint for " + kernel + " on "))
            EXPECT_TRUE(contains(line, cause)) << line;
        EXPECT_TRUE(contains(block, std::string("  failing ranges: ") + faulty.ranges + "\n")) << block;
        if (faulty.misplaced != nullptr) {
            EXPECT_TRUE(contains(block, std::string("\n  ") + faulty.misplaced + "\n")) << block;
        }
    }

    EXPECT_TRUE(contains(runBlock(outcome.out, kLocalCounterKernel, "across-cache-end"),
                         std::string("FAIL ") + kLocalCounterKernel + " device 0 across-cache-end: "))
        << outcome.out;
    for (const std::string& line : testproc::entriesStarting(outcome.out, std::string("hint for ") + kLocalCounterKernel + " "))
        EXPECT_FALSE(contains(line, "get_local_id instead of get_global_id")) << line;

    // The JSON holds the same ranges and the failures per local id.
    const nlohmann::json json = nlohmann::json::parse(testproc::readFile(dir.path() + "/faulty.json"));
    const auto runOf = [&](const std::string& kernel, const std::string& scenario) {
        for (const nlohmann::json& run : json.at("runs"))
            if (run.at("kernel") == kernel && run.at("scenario") == scenario) return run;
        ADD_FAILURE() << "no run of " << kernel << " in " << scenario;
        return nlohmann::json::object();
    };
    const nlohmann::json offset16 = runOf("result_offset_16bit", "across-cache-end");
    EXPECT_EQ(offset16.at("mismatch_ranges"), nlohmann::json::parse(R"([
        {"first": 10265, "last": 10329, "kind": "wrong", "items": 65},
        {"first": 14361, "last": 14425, "kind": "unwritten", "items": 65}])"));
    EXPECT_EQ(offset16.at("mismatch_ranges_coarsened"), false);
    // Offsets 0..64 and 4096..4160 of the range, 65 items each: local id 0 fails four times, the others twice.
    std::vector<int> byLocalId(64, 2);
    byLocalId[0] = 4;
    EXPECT_EQ(offset16.at("by_local_id"), nlohmann::json(byLocalId));
    const nlohmann::json noBounds = runOf("no_bounds_check", "across-cache-end");
    EXPECT_EQ(noBounds.at("mismatch_ranges"),
              nlohmann::json::parse(R"([{"first": 14426, "last": 14488, "kind": "written_outside", "items": 63}])"));
    const nlohmann::json sample = runOf("Init1", "across-cache-end");
    EXPECT_EQ(sample.at("mismatch_ranges"), nlohmann::json::array());
    EXPECT_EQ(sample.at("by_local_id"), nlohmann::json(std::vector<int>(64, 0)));
}

// --scenario runs only the scenarios named, and a failed run prints the command
// that repeats it alone; that command, run by a shell as printed (from a source
// whose name needs quoting), runs that one run and fails it the same way.
TEST_F(StandIn, ScenariosNamedRunAloneAndAFailedRunSaysHowToRepeatIt) {
    const std::string source = "group size's.cl";
    dir.write(source, sweeptest::faultyKernel("group_size_taken_as_64"));
    const Outcome outcome = sweep({"-s", source, "-k", "Init1", "--scenario", "wide-launch", "--scenario",
                                   "kernelcheck-launch", "--timeout", "60", "--json", "out.json"});
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.out << outcome.err;
    const std::vector<std::string> scenarios = linesStarting(outcome.out, "scenario ");
    ASSERT_EQ(scenarios.size(), 2u) << outcome.out;
    EXPECT_EQ(scenarios[0].rfind("scenario kernelcheck-launch: ", 0), 0u);
    EXPECT_EQ(scenarios[1].rfind("scenario wide-launch: ", 0), 0u);
    EXPECT_EQ(runBlock(outcome.out, "Init1", "kernelcheck-launch").rfind("PASS ", 0), 0u) << outcome.out;
    EXPECT_FALSE(contains(runBlock(outcome.out, "Init1", "kernelcheck-launch"), "run it alone")) << outcome.out;
    const std::string block = runBlock(outcome.out, "Init1", "wide-launch");
    ASSERT_EQ(block.rfind("FAIL ", 0), 0u) << outcome.out;
    const std::vector<std::string> alone = linesStarting(block, "  run it alone: ");
    ASSERT_EQ(alone.size(), 1u) << block;
    const std::string command = alone[0].substr(std::string("  run it alone: ").size());
    EXPECT_EQ(command, std::string(KERNELSWEEP) + " '--source=group size'\\''s.cl' --kernel=Init1 --device=0 " +
                           "--scenario=wide-launch --timeout=60");

    const nlohmann::json json = nlohmann::json::parse(testproc::readFile(dir.file("out.json")));
    ASSERT_EQ(json.at("runs").size(), 2u);
    for (const nlohmann::json& run : json.at("runs"))
        EXPECT_EQ(run.at("rerun_command"), run.at("verdict") == "fail" ? nlohmann::json(command) : nlohmann::json())
            << run.dump();

    Launch again;
    again.argv = {"/bin/sh", "-c", command};
    again.env = kStandIn;
    again.workingDirectory = dir.path();
    const Outcome repeated = testproc::runToEnd(again, std::chrono::seconds(300));
    ASSERT_TRUE(repeated.exited) << testproc::describe(repeated);
    EXPECT_EQ(repeated.exitStatus, 1) << repeated.out << repeated.err;
    const std::vector<std::string> runLines = linesStarting(repeated.out, "FAIL ");
    ASSERT_EQ(runLines.size(), 1u) << repeated.out;
    EXPECT_EQ(linesStarting(repeated.out, "PASS ").size(), 0u) << repeated.out;
    const std::vector<std::string> failedBefore = linesStarting(block, "FAIL ");
    // The same run, the same items wrong (the time and rate masked).
    EXPECT_EQ(runLines[0].substr(0, runLines[0].find(" match, ")),
              failedBefore[0].substr(0, failedBefore[0].find(" match, ")));
    EXPECT_TRUE(contains(repeated.out, "  failing ranges: unwritten 16904..66035 (49132)\n")) << repeated.out;
    EXPECT_TRUE(contains(outcome.out, "  failing ranges: unwritten 16904..66035 (49132)\n")) << outcome.out;
}

// Kernels whose results depend on earlier launches (state kept in program-scope
// variables) fail later runs in shapes that look like other mistakes; repeated
// alone in a fresh program those runs pass, and that is the only hint they get.
// A kernel that accumulates into the result fails every run, alone too, with
// the shape that names it.
struct StatefulKernel {
    const char* file;
    const char* hint;  // every hint line of the kernel carries this
};

const StatefulKernel kStatefulKernels[] = {
    {"persistent_counter", "depend on earlier launches"},
    {"item_count_kept_from_first_launch", "depend on earlier launches"},
    {"accumulated_result", "XOR the fill pattern 0x5A5A5A5A the buffer held: the result accumulated into (^=)"},
};

TEST_F(StandIn, HintsNameTheCauseTheIsolatedRepeatConfirms) {
    std::string source = sweeptest::sampleHelpers();
    std::vector<std::string> args = {"-s", "stateful.cl", "--timeout", "60", "--json", "stateful.json"};
    for (const StatefulKernel& kernel : kStatefulKernels) {
        source += sweeptest::renamedKernel(kernel.file, kernel.file);
        args.push_back("-k");
        args.push_back(kernel.file);
    }
    dir.write("stateful.cl", source);
    const Outcome outcome = sweep(args);
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.out << outcome.err;
    for (const StatefulKernel& kernel : kStatefulKernels) {
        SCOPED_TRACE(kernel.file);
        const std::vector<std::string> hints = testproc::entriesStarting(outcome.out, std::string("hint for ") + kernel.file + " ");
        EXPECT_FALSE(hints.empty()) << outcome.out;
        for (const std::string& line : hints) {
            EXPECT_TRUE(contains(line, kernel.hint)) << line;
            EXPECT_FALSE(contains(line, "result[startIndex + i]")) << line;
            EXPECT_FALSE(contains(line, "too few bits")) << line;
            EXPECT_FALSE(contains(line, "read as signed")) << line;
        }
    }
    // The JSON carries the same confirmed hints on the runs.
    const nlohmann::json json = nlohmann::json::parse(testproc::readFile(dir.file("stateful.json")));
    std::size_t stateHints = 0;
    for (const nlohmann::json& run : json.at("runs"))
        for (const nlohmann::json& hint : run.at("hints"))
            if (contains(hint.get<std::string>(), "depend on earlier launches")) ++stateHints;
    std::size_t stateLines = 0;
    for (const std::string& line : testproc::entriesStarting(outcome.out, "hint for "))
        if (contains(line, "depend on earlier launches")) ++stateLines;
    EXPECT_EQ(stateHints, stateLines);
    EXPECT_GE(stateHints, 2u);
}

// The sample kernels and a sound Fixed32 that declares reqd_work_group_size(32).
std::string withFixed32() {
    return sweeptest::sampleKernels() +
           sweeptest::soundKernel("Fixed32", "\n__attribute__((reqd_work_group_size(32, 1, 1)))\n");
}

// A kernel declaring reqd_work_group_size runs at its size; an explicit --local it forbids is refused
// before any launch, naming the kernel and the size.
TEST_F(StandIn, DeclaredWorkGroupSizeIsHonouredAndAnotherLocalSizeRefused) {
    dir.write("fixed.cl", withFixed32());
    const Outcome outcome = sweep({"-s", "fixed.cl", "-k", "Fixed32", "-k", "Init1", "--count", "128"});
    EXPECT_EQ(outcome.exitStatus, 0) << testproc::describe(outcome);
    const std::vector<std::string> fixed = linesStarting(outcome.out, "PASS Fixed32 ");
    ASSERT_EQ(fixed.size(), 1u) << outcome.out;
    EXPECT_TRUE(contains(fixed[0], " local 32 (reqd_work_group_size): 128 of 128 match")) << fixed[0];
    EXPECT_EQ(linesStarting(outcome.out, "PASS Init1 ").size(), 1u) << outcome.out;

    for (const char* local : {"64", "16"}) {
        const Outcome refused =
            sweep({"-s", "fixed.cl", "-k", "Init1", "-k", "Fixed32", "--count", "128", "--local", local});
        EXPECT_EQ(refused.exitStatus, 2) << testproc::describe(refused);
        EXPECT_EQ(refused.out, "") << "refused before any run";
        EXPECT_EQ(lines(refused.err).size(), 1u) << refused.err;
        EXPECT_TRUE(contains(refused.err, std::string("--local: ") + local +
                                              " is refused: kernel \"Fixed32\" declares "
                                              "reqd_work_group_size(32)"))
            << refused.err;
    }
    // The size it declares is no conflict.
    EXPECT_EQ(sweep({"-s", "fixed.cl", "-k", "Fixed32", "--count", "128", "--local", "32"}).exitStatus, 0);
}

// kernelcheck launches one work-group of 64 whatever a kernel declares: a kernel whose declared size
// forbids that launch fails the battery's kernelcheck-launch, with the refusal explained, and passes the
// scenarios that honour its declaration.
TEST_F(StandIn, KernelchecksLaunchStaysExactForAKernelThatForbidsIt) {
    dir.write("fixed.cl", withFixed32());
    const Outcome outcome = sweep({"-s", "fixed.cl", "-k", "Fixed32", "-k", "Init1", "--scenario", "kernelcheck-launch",
                                   "--scenario", "across-cache-end", "--timeout", "60", "--json", "out.json"});
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.out << outcome.err;
    const std::vector<std::string> failed = linesStarting(outcome.out, "FAIL ");
    ASSERT_EQ(failed.size(), 1u) << outcome.out;
    EXPECT_TRUE(contains(failed[0], "FAIL Fixed32 device 0 kernelcheck-launch: declares reqd_work_group_size(32): "
                                    "kernelcheck's launch of 64 is refused"))
        << failed[0];
    const std::vector<std::string> passed = linesStarting(outcome.out, "PASS Fixed32 ");
    ASSERT_EQ(passed.size(), 1u) << outcome.out;
    EXPECT_TRUE(namesScenario(passed[0], "across-cache-end")) << passed[0];
    EXPECT_TRUE(contains(passed[0], " local 32 (reqd_work_group_size): ")) << passed[0];
    EXPECT_EQ(linesStarting(outcome.out, "PASS Init1 ").size(), 2u) << outcome.out;
    // The JSON's run says the same.
    const nlohmann::json json = nlohmann::json::parse(testproc::readFile(dir.file("out.json")));
    std::size_t refusals = 0;
    for (const nlohmann::json& run : json.at("runs"))
        if (contains(run.dump(), "kernelcheck's launch of 64 is refused")) ++refusals;
    EXPECT_EQ(refusals, 1u) << json.dump(1);
}

// Launch shapes real hosts use: work-groups of 256, items past 2^24, more than 2^16 items in one launch.
// Kernels that break on one of them fail exactly the scenario that has it; kernels that are sound in
// every shape pass everywhere.
struct LaunchShapeKernel {
    const char* file;
    std::vector<std::string> failingScenarios;  // in the battery's order; none: passes every scenario
};

const LaunchShapeKernel kLaunchShapeKernels[] = {
    {"group_size_taken_as_64", {"wide-launch"}},
    {"launch_index_16bit", {"wide-launch"}},
    // Every item of the top of the index range is past 2^24 too.
    {"parent_selector_24bit", {"epoch1-across-2^24", "up-to-2^32"}},
    {"declared_group_size", {}},
    {"grid_stride_loop", {}},
    {"enqueued_local_size", {}},
};

// A modulo shortcut that holds only for larger Caches: every scenario over a
// Cache of 1031 Items or more passes, the Cache of 97 Items fails (parents
// picked wrong; where the quotient is off by more than one, outside the
// Cache, which a worker may not survive: a crash fails the run as well).
TEST_F(StandIn, SmallCacheFailsAModuloShortcutThatHoldsOnlyForLargerCaches) {
    dir.write("modulo.cl", sweeptest::faultyKernel("parent_modulo_by_reciprocal"));
    const Outcome outcome =
        sweep({"-s", "modulo.cl", "-k", "Init1", "--timeout", "60", "--scenario", "kernelcheck-launch", "--scenario",
               "across-cache-end", "--scenario", "small-cache", "--scenario", "wide-launch"});
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.out << outcome.err;
    const std::vector<std::string> failed = linesStarting(outcome.out, "FAIL Init1 ");
    ASSERT_EQ(failed.size(), 1u) << outcome.out;
    EXPECT_TRUE(namesScenario(failed[0], "small-cache")) << failed[0];
    EXPECT_EQ(linesStarting(outcome.out, "PASS Init1 ").size(), 3u) << outcome.out;
    EXPECT_TRUE(
        contains(outcome.out, "\nscenario small-cache: generated Cache of 97 Items, items 0..255 (256), local 64\n"))
        << outcome.out;
}

// Kernels wrong only at the top of the index range, where startIndex +
// itemsToDerive is 2^32 and every index is 2^31 or more: one computes the end
// of its range in 32 bits (0 there: nothing written), one declares its numbers
// int (a negative seed remainder: wrong items, or a read before the Cache that
// its worker may not survive; a crash fails the run as well). Both pass every
// lower range, 2^24 crossed included; the sample passes the top too.
TEST_F(StandIn, TopOfTheIndexRangeFailsKernelsThatWrapOrGoNegativeThere) {
    const char* const faulty[] = {"range_end_in_32_bits", "signed_arguments"};
    std::string source = sweeptest::sampleKernels();
    std::vector<std::string> args = {"-s", "top.cl", "-k", "Init1", "--timeout", "60", "--json", "top.json",
                                     "--build-options", "-cl-kernel-arg-info", "--scenario", "kernelcheck-launch",
                                     "--scenario", "across-cache-end", "--scenario", "epoch1-across-2^24",
                                     "--scenario", "up-to-2^32"};
    for (const char* kernel : faulty) {
        source += sweeptest::renamedKernel(kernel, kernel);
        args.insert(args.end(), {"-k", kernel});
    }
    dir.write("top.cl", source);
    const Outcome outcome = sweep(args);
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.out << outcome.err;
    EXPECT_TRUE(contains(outcome.out, "\nscenario up-to-2^32: generated Cache of 12345 Items, items "
                                      "4294966296..4294967295 (1000), local 64\n"))
        << outcome.out;
    EXPECT_EQ(linesStarting(outcome.out, "PASS Init1 ").size(), 4u) << outcome.out;
    for (const char* kernel : faulty) {
        SCOPED_TRACE(kernel);
        const std::vector<std::string> failed = linesStarting(outcome.out, std::string("FAIL ") + kernel + " ");
        ASSERT_EQ(failed.size(), 1u) << outcome.out;
        EXPECT_TRUE(namesScenario(failed[0], "up-to-2^32")) << failed[0];
        EXPECT_EQ(linesStarting(outcome.out, std::string("PASS ") + kernel + " ").size(), 3u) << outcome.out;
    }
    // Nothing written: the wrapped end is below every index of the range.
    EXPECT_TRUE(contains(runBlock(outcome.out, "range_end_in_32_bits", "up-to-2^32"),
                         "\n  failing ranges: unwritten 4294966296..4294967295 (1000)\n"))
        << outcome.out;
    // The signed declaration is named before any run, with the items it would misread, wrapped to the terminal.
    EXPECT_TRUE(contains(outcome.out, "\n  warning: signed_arguments declares startIndex (argument 5) as int, the host "
                                      "passes uint: it would misread startIndex\n    from 2^31 on (dataset items "
                                      "2147483648..4294967295) as negative\n"))
        << outcome.out;
    // Every line within 120 columns but the commands that repeat a run, which a shell takes whole.
    for (const std::string& line : lines(outcome.out))
        if (line.rfind("  run it alone: ", 0) != 0) {
            EXPECT_LE(line.size(), 120u) << line;
        }

    const nlohmann::json json = nlohmann::json::parse(testproc::readFile(dir.path() + "/top.json"));
    bool found = false;
    for (const nlohmann::json& run : json.at("runs")) {
        if (run.at("scenario") != "up-to-2^32") continue;
        EXPECT_EQ(run.at("start"), 4294966296u);
        EXPECT_EQ(run.at("count"), 1000u);
        if (run.at("kernel") != "range_end_in_32_bits") continue;
        found = true;
        EXPECT_EQ(run.at("mismatch_ranges"), nlohmann::json::parse(R"([
            {"first": 4294966296, "last": 4294967295, "kind": "unwritten", "items": 1000}])"));
    }
    EXPECT_TRUE(found) << json.at("runs").dump();
}

TEST_F(StandIn, BatteryFailsKernelsThatBreakOnRealLaunchShapesAndPassesSoundOnes) {
    std::string source = sweeptest::sampleHelpers();
    std::vector<std::string> args = {"-s", "shapes.cl", "--timeout", "60"};
    for (const LaunchShapeKernel& kernel : kLaunchShapeKernels) {
        source += sweeptest::renamedKernel(kernel.file, kernel.file);
        args.push_back("-k");
        args.push_back(kernel.file);
    }
    dir.write("shapes.cl", source);
    const Outcome outcome = sweep(args);
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.out << outcome.err;
    const std::size_t scenarios = linesStarting(outcome.out, "scenario ").size();
    ASSERT_EQ(scenarios, 8u) << outcome.out;

    for (const LaunchShapeKernel& kernel : kLaunchShapeKernels) {
        SCOPED_TRACE(kernel.file);
        const std::vector<std::string> passed = linesStarting(outcome.out, std::string("PASS ") + kernel.file + " ");
        const std::vector<std::string> failed = linesStarting(outcome.out, std::string("FAIL ") + kernel.file + " ");
        ASSERT_EQ(failed.size(), kernel.failingScenarios.size()) << outcome.out;
        for (std::size_t i = 0; i < failed.size(); ++i)
            EXPECT_TRUE(namesScenario(failed[i], kernel.failingScenarios[i])) << failed[i];
        EXPECT_EQ(passed.size(), scenarios - failed.size());
    }
    // The declared size holds in every scenario, the wide launch's 256 included: a run line names its
    // local size where it differs from the scenario's line (local 64 in every other scenario).
    for (const std::string& line : linesStarting(outcome.out, "PASS declared_group_size ")) {
        const bool wide = namesScenario(line, "wide-launch");
        EXPECT_EQ(contains(line, " local 64 (reqd_work_group_size): "), wide) << line;
        EXPECT_EQ(contains(line, " local "), wide) << line;
    }
    EXPECT_EQ(
        linesStarting(outcome.out, "scenario ").size(),
        linesStarting(outcome.out, "scenario wide-launch: ").size() +
            [&] {
                std::size_t at64 = 0;
                for (const std::string& line : linesStarting(outcome.out, "scenario "))
                    at64 += line.size() >= 10 && line.substr(line.size() - 10) == ", local 64";
                return at64;
            }())
        << outcome.out;
}

TEST_F(StandIn, EveryDeviceGetsItsOwnVerdict) {
    testproc::Environment twoDevices = kStandIn;
    twoDevices.push_back({"POCL_DEVICES", "pthread pthread"});
    const std::vector<std::string> args = {"-d", "all", "-k", "Init1", "--start", "12300", "--count", "100"};

    const Outcome steady = sweep(args, twoDevices);
    ASSERT_EQ(steady.exitStatus, 0) << testproc::describe(steady);
    EXPECT_EQ(linesStarting(steady.out, "PASS Init1 device 0 ").size(), 1u) << steady.out;
    EXPECT_EQ(linesStarting(steady.out, "PASS Init1 device 1 ").size(), 1u) << steady.out;

    // Device 1 becomes unstable: some Words it reads back are wrong.
    twoDevices.push_back({"STANDIN_CORRUPT_READS", "1"});
    const Outcome unstable = sweep(args, twoDevices);
    EXPECT_EQ(unstable.exitStatus, 1) << testproc::describe(unstable);
    EXPECT_EQ(linesStarting(unstable.out, "PASS Init1 device 0 ").size(), 1u) << unstable.out;
    EXPECT_EQ(linesStarting(unstable.out, "FAIL Init1 device 1 ").size(), 1u) << unstable.out;
    EXPECT_EQ(lastOf(linesStarting(unstable.out, "device 0 \"")).find(": PASS,") != std::string::npos, true);
    EXPECT_EQ(lastOf(linesStarting(unstable.out, "device 1 \"")).find(": FAIL,") != std::string::npos, true);
    EXPECT_FALSE(contains(unstable.out, "hint")) << "an unstable device is no kernel mistake";
}

struct DeviceRefusal {
    std::vector<std::string> args;
    const char* message;
};

class DeviceLimits : public StandIn, public ::testing::WithParamInterface<DeviceRefusal> {};

TEST_P(DeviceLimits, RefuseBeforeAnyRun) {
    const auto began = std::chrono::steady_clock::now();
    const Outcome outcome = sweep(GetParam().args);
    EXPECT_EQ(outcome.exitStatus, 2) << testproc::describe(outcome);
    EXPECT_TRUE(contains(outcome.err, GetParam().message)) << outcome.err;
    EXPECT_FALSE(contains(outcome.out, "PASS")) << outcome.out;
    EXPECT_FALSE(contains(outcome.out, "FAIL")) << outcome.out;
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20)) << "nothing generated first";
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, DeviceLimits,
    ::testing::Values(
        DeviceRefusal{{"--local", "8192", "--count", "10"}, "--local: 8192 is above the largest work-group size"},
        // 2^28 Items are 16 GiB, more than the 8 GiB the CPU device allocates at once.
        DeviceRefusal{{"--cache-items", "268435456", "--count", "10"}, "--cache-items: the generated Cache of"},
        DeviceRefusal{{"-k", "NoSuchKernel"}, "CL_INVALID_KERNEL_NAME"},
        // 4096 slices of the whole index space, 3000 times: more than a sweep plans.
        DeviceRefusal{{"-k", "Init1", "--count", "4294967295", "--repeat", "3000"}, "--repeat: 3000 passes make"},
        DeviceRefusal{{"-p", "nvidia"}, "\"AMD stand-in"},
        // An index past the last platform lists the platforms as a text that matches nothing does.
        DeviceRefusal{{"-p", "3"}, "no platform matches \"3\"; platforms: \"AMD stand-in"},
        DeviceRefusal{{"-p", "99999999999999999999"}, "; platforms: \"AMD stand-in"}));

TEST(FakeLayer, BatteryScenarioADeviceCannotHoldIsLeftOutWithANote) {
#ifndef KERNELSWEEP_ON_FAKE
    GTEST_SKIP() << "built without the fake OpenCL layer";
#else
    testproc::TempDir dir;
    dir.write("kernels.cl", sweeptest::sampleKernels());
    Launch launch;
    // The fake device allocates at most 32 MiB at once: the large-cache scenario's 64 MiB Cache does not fit.
    launch.argv = {KERNELSWEEP_ON_FAKE, "-k", "Init1"};
    launch.env = {{"FAKE_OPENCL_MAX_ALLOC", "33554432"}};
    launch.workingDirectory = dir.path();
    const Outcome outcome = testproc::runToEnd(launch, std::chrono::seconds(120));
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    EXPECT_TRUE(contains(outcome.out,
                         "\nnote: scenario large-cache left out: the generated Cache of 1048583 Items takes 67109312 "
                         "bytes, more than device 0's\n  largest allocation of 33554432 bytes\n"))
        << outcome.out;
    EXPECT_EQ(linesStarting(outcome.out, "scenario ").size(), 7u);
    EXPECT_FALSE(contains(outcome.out, " large-cache:")) << "no run of the scenario left out";
#endif
}

TEST_F(StandIn, RepeatedKernelsShareTheHostsItemsAndGetSpeedFigures) {
    const Outcome outcome = sweep({"--start", "12000", "--count", "2000", "--repeat", "3", "--json", "sweep.json"});
    ASSERT_EQ(outcome.exitStatus, 0) << testproc::describe(outcome);
    EXPECT_EQ(linesStarting(outcome.out, "PASS Init").size(), 6u) << outcome.out;
    // Two kernels and three passes checked against one derivation of the range.
    ASSERT_EQ(linesStarting(outcome.out, "host reference: 2000 items in ").size(), 1u) << outcome.out;
    const nlohmann::json json = nlohmann::json::parse(testproc::readFile(dir.file("sweep.json")));
    EXPECT_EQ(json.at("host").at("reference_items"), 2000);
    EXPECT_EQ(json.at("host").at("derived_items"), 2000);

    ASSERT_EQ(linesStarting(outcome.out, "speed in items/s, over 3 passes:").size(), 1u) << outcome.out;
    ASSERT_EQ(json.at("speed").size(), 2u);
    for (const nlohmann::json& row : json.at("speed")) {
        EXPECT_EQ(row.at("passes"), 3);
        EXPECT_EQ(row.at("scenario"), "range");
        const nlohmann::json& rate = row.at("items_per_second");
        EXPECT_GT(rate.at("min").get<double>(), 0);
        EXPECT_LE(rate.at("min").get<double>(), rate.at("median").get<double>());
        EXPECT_LE(rate.at("median").get<double>(), rate.at("max").get<double>());
    }
    ASSERT_EQ(json.at("comparisons").size(), 1u);
    const nlohmann::json& comparison = json.at("comparisons")[0];
    EXPECT_EQ(comparison.at("kernel"), "Init2");
    EXPECT_EQ(comparison.at("baseline"), "Init1");
    EXPECT_LE(comparison.at("ratio_min").get<double>(), comparison.at("ratio_max").get<double>());
    const std::vector<std::string> compared = linesStarting(outcome.out, "Init2: ");
    ASSERT_EQ(compared.size(), 1u) << outcome.out;
    EXPECT_TRUE(contains(compared[0],
                         "\u00d7 Init1 on range, 3 passes: no verdict (3 passes give at most 75 %; 95 % needs 6)"))
        << compared[0];
    EXPECT_DOUBLE_EQ(comparison.at("interval").at("confidence").get<double>(), 0.75);
    EXPECT_EQ(comparison.at("interval").at("low"), comparison.at("ratio_min"));
    EXPECT_EQ(comparison.at("interval").at("high"), comparison.at("ratio_max"));

    // A CPU device thousands of items a second behind the host's derivation.
    EXPECT_EQ(linesStarting(outcome.out, "device-bound: the devices waited ").size(), 1u) << outcome.out;
    EXPECT_EQ(json.at("pace").at("bound"), "device");
    EXPECT_EQ(lastOf(lines(outcome.out)), "PASS: 6 runs, 12000 of 12000 items match");
}

TEST(FakeLayer, InstantDevicesWaitForTheHost) {
#ifndef KERNELSWEEP_ON_FAKE
    GTEST_SKIP() << "built without the fake OpenCL layer";
#else
    testproc::TempDir dir;
    dir.write("kernels.cl", sweeptest::sampleKernels());
    Launch launch;
    // The fake layer's launches take no time (and write nothing, so the runs fail), while the host
    // derives items over epoch 0's Cache of 16 MiB, several times slower than over the small one.
    launch.argv = {KERNELSWEEP_ON_FAKE, "-k", "Init1", "--epoch", "0", "--count", "200000", "--repeat", "2"};
    launch.workingDirectory = dir.path();
    const Outcome outcome = testproc::runToEnd(launch, std::chrono::seconds(120));
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    EXPECT_EQ(outcome.exitStatus, 1) << testproc::describe(outcome);
    const std::vector<std::string> pace = linesStarting(outcome.out, "host-bound: the devices waited ");
    ASSERT_EQ(pace.size(), 1u) << outcome.out;
    EXPECT_TRUE(contains(pace[0], " for the host's items, the host ")) << pace[0];
    // The first slice waited for epoch 0's Cache: that wait is named apart from the items'.
    const std::size_t next = outcome.out.find(pace[0] + "\n  the devices also waited ");
    ASSERT_NE(next, std::string::npos) << outcome.out;
    const std::size_t start = next + pace[0].size() + 3;
    const std::string second = outcome.out.substr(start, outcome.out.find('\n', start) - start);
    EXPECT_TRUE(contains(second, " s for the host to build its Caches")) << second;
    EXPECT_TRUE(contains(outcome.out, second + "\n  the host derives ")) << outcome.out;
    EXPECT_TRUE(contains(outcome.out, " items/s on ")) << outcome.out;
    EXPECT_TRUE(contains(outcome.out, "\nhost reference: 200000 items in ")) << outcome.out;
#endif
}

TEST_F(StandIn, ReportThatCannotBeWrittenIsStatus2) {
    const Outcome full = sweep({"-k", "Init1", "--count", "64"}, kStandIn, "/dev/full");
    EXPECT_EQ(full.exitStatus, 2) << testproc::describe(full);
    EXPECT_TRUE(contains(full.err, "kernelsweep: cannot write the report: No space left on device")) << full.err;

    const Outcome noDirectory = sweep({"-k", "Init1", "--count", "64", "--json", "missing/result.json"});
    EXPECT_EQ(noDirectory.exitStatus, 2) << testproc::describe(noDirectory);
    EXPECT_TRUE(contains(noDirectory.err, "cannot write --json missing/result.json: No such file or directory"))
        << noDirectory.err;

    const Outcome fullJson = sweep({"-k", "Init1", "--count", "64", "--json", "/dev/full"});
    EXPECT_EQ(fullJson.exitStatus, 2) << testproc::describe(fullJson);
    EXPECT_TRUE(contains(fullJson.err, "No space left on device")) << fullJson.err;
}

// The names in a folder, "." and ".." left out.
std::vector<std::string> folderEntries(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* folder = opendir(path.c_str())) {
        while (const dirent* entry = readdir(folder))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
        closedir(folder);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A report file the sweep cannot write: each is refused before any work, with
// one line naming the option, the path and why.
TEST_F(StandIn, ReportFileThatCannotBeWrittenIsRefusedBeforeAnyWork) {
    ASSERT_EQ(mkdir(dir.file("results").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("locked").c_str(), 0555), 0);
    // Permissions do not hold back root; sysfs refuses new files to everybody.
    const std::string unwritable = geteuid() == 0 ? "/sys/kernel/result.json" : "locked/result.json";
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {"missing/result.json", "No such file or directory"},
        {"results", "a folder, not a file"},
        {unwritable, geteuid() == 0 ? "its folder /sys/kernel takes no new file: Permission denied"
                                    : "its folder locked takes no new file: Permission denied"},
    };
    for (const char* option : {"--json", "--html"})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(option) + " " + c.path);
            const Outcome outcome = sweep({"-k", "Init1", "--count", "64", option, c.path});
            EXPECT_EQ(outcome.exitStatus, 2) << testproc::describe(outcome);
            EXPECT_EQ(outcome.out, "") << "no setting line: nothing started";
            EXPECT_EQ(outcome.err,
                      "kernelsweep: cannot write " + std::string(option) + " " + c.path + ": " + c.reason + "\n");
        }
    EXPECT_EQ(folderEntries(dir.file("results")), std::vector<std::string>{}) << "nothing left behind";
}

// A report file that would replace the source, or that the other report
// writes too, is refused before any work, in the sweep and under --sanitize,
// and the source stays as it was.
TEST_F(StandIn, ReportFileThatIsTheSourceOrTheOtherReportIsRefusedAndTheSourceKept) {
    const std::string source = testproc::readFile(dir.file("kernels.cl"));
    ASSERT_EQ(symlink("kernels.cl", dir.file("view.json").c_str()), 0);
    const struct {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{"--json", "kernels.cl"}, "cannot write --json kernels.cl: it is the source kernels.cl, which the run reads"},
        {{"--json", "./kernels.cl", "--sanitize"},
         "cannot write --json ./kernels.cl: it is the same file as the source"},
        {{"--json", "view.json"}, "cannot write --json view.json: it is the same file as the source kernels.cl"},
        {{"--json", "out.json", "--html", "out.json"}, "cannot write --html out.json: it is --json out.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        std::vector<std::string> args = {"-k", "Init1", "--count", "64"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome outcome = sweep(args);
        EXPECT_EQ(outcome.exitStatus, 2) << testproc::describe(outcome);
        EXPECT_EQ(outcome.out, "") << "nothing started";
        EXPECT_EQ(lines(outcome.err).size(), 1u) << outcome.err;
        EXPECT_TRUE(contains(outcome.err, std::string("kernelsweep: ") + c.err)) << outcome.err;
        EXPECT_EQ(testproc::readFile(dir.file("kernels.cl")), source);
        EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"kernels.cl", "view.json"}));
    }
}

// A kernel that does not take the host's five arguments is refused before
// any run with one line naming what it takes and what the host passes; the
// stand-in gives no argument types, so the sample's signature is checked by
// count and size, and the run says so.
TEST_F(StandIn, KernelWhoseArgumentsAreNotTheHostsIsRefusedBeforeAnyRun) {
    const std::string prefix = sweeptest::sampleHelpers();
    const auto kernelTaking = [](const std::string& arguments) {
        return "kernel void Init1(" + arguments + ") { result[get_global_id(0)] = 0; }\n";
    };
    const struct {
        const char* what;
        std::string kernel;
        const char* refusal;
    } cases[] = {
        {"four arguments", kernelTaking("global const uint* cache, global uint* result, uint itemCount, uint itemsToDerive"),
         "kernelsweep: Init1 takes 4 arguments; the host passes 5: global uint* cache, global uint* result, uint "
         "itemCount, uint itemsToDerive, uint startIndex\n"},
        {"ulong startIndex",
         kernelTaking("global const uint* cache, global uint* result, uint itemCount, uint itemsToDerive, ulong startIndex"),
         "kernelsweep: Init1's argument 5 (startIndex) refuses a 4-byte uint in clSetKernelArg; the host passes 5: "},
        {"a number where the Cache goes",
         kernelTaking("uint cache, global uint* result, uint itemCount, uint itemsToDerive, uint startIndex"),
         "kernelsweep: Init1's argument 1 (cache) refuses a buffer in clSetKernelArg; the host passes 5: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("wrong.cl", prefix + c.kernel);
        const Outcome outcome = sweep({"-s", "wrong.cl", "-k", "Init1", "--count", "64"});
        EXPECT_EQ(outcome.exitStatus, 2) << testproc::describe(outcome);
        EXPECT_EQ(linesStarting(outcome.out, "PASS ").size() + linesStarting(outcome.out, "FAIL ").size(), 0u)
            << outcome.out;
        ASSERT_EQ(lines(outcome.err).size(), 1u) << outcome.err;
        EXPECT_EQ(outcome.err.rfind(c.refusal, 0), 0u) << outcome.err;
    }
    const Outcome sample = sweep({"-k", "Init1", "--count", "64"});
    EXPECT_EQ(sample.exitStatus, 0) << testproc::describe(sample);
    EXPECT_TRUE(contains(sample.out, "\n  arguments checked by count and size only: the device gives no argument types\n"))
        << sample.out;
}

// text as HTML shows it: the five characters that mean markup written as references.
std::string htmlEscaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        const char* reference = c == '&'    ? "&amp;"
                                : c == '<'  ? "&lt;"
                                : c == '>'  ? "&gt;"
                                : c == '"'  ? "&quot;"
                                : c == '\'' ? "&#39;"
                                            : nullptr;
        if (reference != nullptr)
            escaped += reference;
        else
            escaped += c;
    }
    return escaped;
}

// A sweep that stops before any run still leaves a JSON document and a page saying why,
// with the stderr line's text and what was known.
TEST_F(StandIn, SweepStoppedBeforeAnyRunLeavesAnErrorDocument) {
    dir.write("broken.cl", "kernel void Init1(global uint* result) { result[0] = undeclared; }\n");
    const struct {
        std::vector<std::string> args;
        const char* error;    // in the error text
        bool buildLog;        // the document carries the compiler's log
        std::size_t devices;  // devices known when it stopped
    } cases[] = {
        {{"-k", "NoSuchKernel"}, "CL_INVALID_KERNEL_NAME", false, 0},
        {{"-p", "nvidia"}, "no platform matches \"nvidia\"", false, 0},
        {{"-s", "missing.cl"}, "cannot read missing.cl", false, 0},
        {{"-s", "broken.cl", "-k", "Init1"}, "CL_BUILD_PROGRAM_FAILURE", true, 0},
        {{"--local", "8192", "--count", "10"}, "--local: 8192 is above", false, 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--json", "result.json", "--html", "result.html"});
        SCOPED_TRACE(args[1]);
        std::remove(dir.file("result.json").c_str());
        std::remove(dir.file("result.html").c_str());
        const Outcome outcome = sweep(args);
        EXPECT_EQ(outcome.exitStatus, 2) << testproc::describe(outcome);
        // The compiler may print on standard error too (relayed as "kernelsweep: worker: ..."); the
        // program's own line is the one the document names.
        std::vector<std::string> own;
        for (const std::string& line : linesStarting(outcome.err, "kernelsweep: "))
            if (line.rfind("kernelsweep: worker: ", 0) != 0) own.push_back(line);
        ASSERT_EQ(own.size(), 1u) << outcome.err;
        const std::string& firstLine = own[0];
        const nlohmann::json json = nlohmann::json::parse(testproc::readFile(dir.file("result.json")));
        EXPECT_EQ(json.at("verdict"), "error");
        EXPECT_EQ(json.at("error"), firstLine.substr(std::string("kernelsweep: ").size()));
        EXPECT_TRUE(contains(json.at("error").get<std::string>(), c.error)) << json.at("error");
        EXPECT_EQ(json.at("build_log").is_string(), c.buildLog) << json.at("build_log");
        EXPECT_EQ(json.at("version"), KERNELSWEEP_VERSION);
        EXPECT_EQ(json.at("source"), args[0] == "-s" ? args[1] : "kernels.cl");
        EXPECT_EQ(json.at("build_options"), "-cl-std=CL2.0 -Werror");
        EXPECT_FALSE(json.at("kernels").empty());
        EXPECT_EQ(json.at("devices").size(), c.devices);
        // The page says the same, its text escaped for HTML.
        const std::string page = testproc::readFile(dir.file("result.html"));
        EXPECT_TRUE(contains(page, "<pre class=\"error\">" + htmlEscaped(json.at("error").get<std::string>()) + "\n"))
            << page;
        EXPECT_EQ(contains(page, "<h2>Build log</h2>"), c.buildLog);
    }
}

// Runs kernelsweep in folder with standard error to errPath; once its standard
// output satisfies ready, sends it sig. Returns its standard output; status
// gets waitpid's status, signalled whether sig was sent.
std::string runAndSignal(const std::vector<std::string>& args, const std::string& folder, const std::string& errPath,
                         const std::function<bool(const std::string&)>& ready, int sig, int& status, bool& signalled) {
    int out[2];
    if (pipe(out) != 0) return "";
    const pid_t pid = fork();
    if (pid < 0) return "";
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, STDERR_FILENO);
        close(out[0]);
        if (chdir(folder.c_str()) != 0) _exit(127);
        for (const auto& [name, value] : kStandIn)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv = {const_cast<char*>(KERNELSWEEP)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(KERNELSWEEP, argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    signalled = false;
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
        if (!signalled && ready(text)) {
            kill(pid, sig);
            signalled = true;
        }
    }
    close(out[0]);
    waitpid(pid, &status, 0);
    return text;
}

// The JSON file is replaced in one piece: a sweep killed midway leaves the old
// file as it was and no temporary file; a finished one leaves the new file alone.
TEST_F(StandIn, JsonFileIsReplacedInOnePiece) {
    const std::string old = "{\"verdict\": \"pass\", \"from\": \"the sweep before\"}\n";
    dir.write("result.json", old);
    int status = 0;
    bool signalled = false;
    runAndSignal(
        {"-k", "Init1", "--count", "64", "--repeat", "500", "--json", "result.json"}, dir.path(), dir.file("err.txt"),
        [](const std::string& out) { return linesStarting(out, "PASS Init1 ").size() >= 2; }, SIGKILL, status,
        signalled);
    ASSERT_TRUE(signalled);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(testproc::readFile(dir.file("result.json")), old);
    std::remove(dir.file("err.txt").c_str());

    const Outcome finished = sweep({"-k", "Init1", "--count", "64", "--json", "result.json"});
    ASSERT_EQ(finished.exitStatus, 0) << testproc::describe(finished);
    EXPECT_EQ(nlohmann::json::parse(testproc::readFile(dir.file("result.json"))).at("runs").size(), 1u);
    const std::vector<std::string> left = folderEntries(dir.path());
    EXPECT_EQ(left, (std::vector<std::string>{"kernels.cl", "result.json"})) << "no temporary file stays";
}

// A child whose standard output the test reads as it comes, to interrupt it mid-sweep.
TEST_F(StandIn, SigintFinishesTheLaunchAndReportsWhatWasChecked) {
    int status = 0;
    bool signalled = false;
    const std::string text = runAndSignal(
        {"-k", "Init1", "--count", "64", "--repeat", "500", "--html", "page.html"}, dir.path(), dir.file("err.txt"),
        [](const std::string& out) { return linesStarting(out, "PASS Init1 ").size() >= 2; }, SIGINT, status,
        signalled);
    ASSERT_TRUE(signalled) << text;
    // It ends by SIGINT itself once the report is out: a shell sees status 130 and stops its loop too.
    ASSERT_TRUE(WIFSIGNALED(status)) << text;
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    const std::size_t runs = linesStarting(text, "PASS Init1 ").size();
    EXPECT_LT(runs, 500u);
    EXPECT_EQ(lastOf(lines(text)).rfind("INTERRUPTED: " + std::to_string(runs) + " of 500 runs finished, 0 failed", 0),
              0u)
        << text;
    // The speed figures cover the passes that finished, and say so.
    EXPECT_TRUE(contains(text, "\nspeed in items/s, over the passes that finished of 500 planned (interrupted):\n"))
        << text;
    bool rowWithRuns = false;
    for (const std::string& line : lines(text)) {
        std::istringstream words(line);
        std::string device, kernel, scenario, passes;
        words >> device >> kernel >> scenario >> passes;
        rowWithRuns = rowWithRuns ||
                      (device == "0" && kernel == "Init1" && scenario == "range" && passes == std::to_string(runs));
    }
    EXPECT_TRUE(rowWithRuns) << "a row over the " << runs << " finished passes\n" << text;
    // Said at once, once; then, when a launch was under way, what the sweep waits for.
    const std::vector<std::string> said = linesStarting(testproc::readFile(dir.file("err.txt")), "kernelsweep: ");
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said[0], "kernelsweep: finishing the launch in progress; Ctrl-C again to quit");
    for (std::size_t k = 1; k < said.size(); ++k)
        EXPECT_EQ(said[k].rfind("kernelsweep: waiting for device 0 to finish Init1 range pass ", 0), 0u) << said[k];
    EXPECT_LE(said.size(), 2u) << "one device, one line of what it waits for";
    // The page shows the runs that finished, marked interrupted.
    const std::string page = testproc::readFile(dir.file("page.html"));
    EXPECT_TRUE(contains(page, "<h1 class=\"interrupted\">")) << page.substr(0, 2000);
    EXPECT_TRUE(contains(
        page, "<p class=\"interrupted\">Interrupted: " + std::to_string(runs) + " of 500 runs finished before SIGINT"))
        << page.substr(0, 2000);
    // Identical passing passes share one strip (data-passes="N"); every finished run is drawn once.
    std::size_t runsDrawn = 0;
    for (std::size_t at = page.find("<section class=\"run\""); at != std::string::npos;
         at = page.find("<section class=\"run\"", at + 1)) {
        const std::size_t end = page.find('>', at);
        const std::string tag = page.substr(at, end - at);
        const std::size_t shared = tag.find("data-passes=\"");
        runsDrawn += shared == std::string::npos ? 1 : std::stoul(tag.substr(shared + 13));
    }
    EXPECT_EQ(runsDrawn, runs);
}

// Failed runs do not outrank the interruption: the sweep still ends by SIGINT,
// so that a loop over sweeps stops, and the final line counts the failures.
TEST_F(StandIn, SigintAfterFailedRunsStillEndsBySigint) {
    dir.write("ignores_start.cl", sweeptest::faultyKernel("start_index_ignored"));
    int status = 0;
    bool signalled = false;
    const std::string text = runAndSignal(
        {"-s", "ignores_start.cl", "-k", "Init1", "--start", "1000", "--count", "64", "--repeat", "500"}, dir.path(),
        dir.file("err.txt"), [](const std::string& out) { return linesStarting(out, "FAIL Init1 ").size() >= 2; },
        SIGINT, status, signalled);
    ASSERT_TRUE(signalled) << text;
    ASSERT_TRUE(WIFSIGNALED(status)) << text;
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    const std::string runs = std::to_string(linesStarting(text, "FAIL Init1 ").size());
    EXPECT_EQ(lastOf(lines(text)).rfind("INTERRUPTED: " + runs + " of 500 runs finished, " + runs + " failed", 0), 0u)
        << text;
}

// Ctrl-C while the only launch runs, as a terminal sends it to the whole
// process group of a shell loop: the sweep reports what it checked as
// INTERRUPTED (the JSON too), and the loop stops.
TEST_F(StandIn, SigintDuringTheOnlyLaunchStopsTheSweepAndTheShellLoop) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t shell = fork();
    ASSERT_GE(shell, 0);
    if (shell == 0) {
        setsid();  // a process group of its own, as a terminal's foreground job
        signal(SIGINT, SIG_DFL);
        dup2(out[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        if (chdir(dir.path().c_str()) != 0) _exit(127);
        const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, STDERR_FILENO);
        close(out[0]);
        for (const auto& [name, value] : kStandIn)
            setenv(name.c_str(), value.c_str(), 1);
        execl("/bin/bash", "bash", "-c",
              "for pass in 1 2; do \"$0\" -k Init1 --count 100000 --json result.json; echo \"status $?\"; done; "
              "echo loop ended",
              KERNELSWEEP, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    bool signalled = false;
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
        // The scenario line comes right before the launch starts.
        if (!signalled && !linesStarting(text, "scenario ").empty()) {
            kill(-shell, SIGINT);
            signalled = true;
        }
    }
    close(out[0]);
    int status = 0;
    waitpid(shell, &status, 0);
    ASSERT_TRUE(signalled) << text;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "the shell stops: " << text;
    EXPECT_FALSE(contains(text, "loop ended")) << text;
    EXPECT_FALSE(contains(text, "status ")) << text;
    EXPECT_EQ(linesStarting(text, "kernelsweep ").size(), 1u) << "one sweep only: " << text;
    EXPECT_EQ(lastOf(lines(text)).rfind("INTERRUPTED: ", 0), 0u) << text;
    EXPECT_EQ(nlohmann::json::parse(testproc::readFile(dir.file("result.json"))).at("verdict"), "interrupted");
    EXPECT_TRUE(contains(testproc::readFile(dir.file("err.txt")),
                         "kernelsweep: finishing the launch in progress; Ctrl-C again to quit\n"));
}

}  // namespace
