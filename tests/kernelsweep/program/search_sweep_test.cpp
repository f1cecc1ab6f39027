// kernelsweep --search as a user runs it on the stand-in GPU: a right Search
// kernel passes its scenarios, and faulty ones fail the scenario that shows
// their mistake, with the missed or false solutions named in the text and the
// JSON, and a hint where the shape names a cause.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "amd_rotates.h"
#include "child_process.h"
#include "kernel_sources.h"
#include "temp_dir.h"
#include "text_lines.h"

namespace {

using testproc::contains;

const testproc::Environment kStandIn = {{"OCL_ICD_VENDORS", STANDIN_PLATFORM_VENDORS_DIR},
                                        {"OCL_ICD_PLATFORM_SORT", "none"}};

struct SearchSweep {
    testproc::Outcome outcome;
    nlohmann::json json;
    std::string page;  // the --html page
};

SearchSweep searchSweepOf(const std::string& source, const std::vector<std::string>& scenarios,
                          const std::vector<std::string>& options = {}) {
    testproc::TempDir dir;
    dir.write("search.cl", source);
    testproc::Launch launch;
    launch.argv = {KERNELSWEEP, "--search", "-s", dir.file("search.cl"), "--json", dir.file("out.json")};
    launch.argv.insert(launch.argv.end(), options.begin(), options.end());
    // A simulated search is checked by its text and JSON alone, without a page.
    const bool page = std::find(options.begin(), options.end(), "--html") == options.end() &&
                      std::find(options.begin(), options.end(), "--sanitize") == options.end();
    if (page) {
        launch.argv.push_back("--html");
        launch.argv.push_back(dir.file("page.html"));
    }
    for (const std::string& name : scenarios) {
        launch.argv.push_back("--scenario");
        launch.argv.push_back(name);
    }
    launch.env = kStandIn;
    SearchSweep sweep;
    sweep.outcome = testproc::runToEnd(launch, std::chrono::seconds(300));
    const std::string text = testproc::readFile(dir.file("out.json"));
    if (!text.empty()) sweep.json = nlohmann::json::parse(text);
    if (page) sweep.page = testproc::readFile(dir.file("page.html"));
    return sweep;
}

// Every line of the report fits a terminal of 120 columns, a longer one going
// on indented, but a command that repeats a run, which a shell takes whole.
void expectWithinTheTerminal(const std::string& out) {
    for (const std::string& line : testproc::lines(out))
        if (line.rfind("  run it alone: ", 0) != 0) {
            EXPECT_LE(line.size(), 120u) << line;
        }
}

SearchSweep searchSweep(const std::string& kernel, const std::vector<std::string>& scenarios) {
    return searchSweepOf(sweeptest::searchKernel(kernel), scenarios);
}

// The whole battery, its dataset past 4 GiB included (the worker then holds
// it: 4.7 GiB measured), so the test runs alone.
TEST(SearchSweepBattery, TheSampleKernelPassesEveryScenario) {
    const SearchSweep sweep = searchSweepOf(sweeptest::sampleSearchKernel(), {});
    ASSERT_TRUE(sweep.outcome.exited) << testproc::describe(sweep.outcome);
    EXPECT_EQ(sweep.outcome.exitStatus, 0) << sweep.outcome.out << sweep.outcome.err;
    const auto runLines = testproc::entriesStarting(sweep.outcome.out, "PASS Search on device 0, ");
    ASSERT_EQ(runLines.size(), 10u) << sweep.outcome.out;
    expectWithinTheTerminal(sweep.outcome.out);
    EXPECT_TRUE(contains(runLines[0], "2^12 nonces searched; all ")) << runLines[0];
    EXPECT_TRUE(contains(runLines[0], "% of this device's page-read bound (")) << runLines[0];
    EXPECT_EQ(testproc::lastOf(testproc::lines(sweep.outcome.out)), "PASS: 10 of 10 search runs pass");
    ASSERT_EQ(sweep.json["runs"].size(), 10u);
    for (const auto& run : sweep.json["runs"]) {
        SCOPED_TRACE(run["scenario"].get<std::string>());
        EXPECT_EQ(run["kind"], "search");
        EXPECT_EQ(run["verdict"], "pass");
        EXPECT_EQ(run["solutions"]["missed_count"], 0);
        EXPECT_EQ(run["solutions"]["false_count"], 0);
        EXPECT_GT(run["hash_rate"]["hashes_per_second"].get<double>(), 0);
        EXPECT_EQ(run["verified"]["every_nonce"].get<bool>(), run["scenario"] != "long-range");
    }
    EXPECT_EQ(sweep.json["verdict"], "pass");
}

// The missed solutions of a kernel that skips every 1000th nonce are exactly
// skipped nonces, named with their hashes in the JSON and on the text's line.
void missedAreSkippedNonces(const SearchSweep& sweep) {
    const auto& solutions = sweep.json["runs"][0]["solutions"];
    ASSERT_GT(solutions["missed_count"].get<int>(), 0);
    EXPECT_EQ(solutions["missed"].size(), solutions["missed_count"].get<std::size_t>());
    for (const auto& missed : solutions["missed"]) {
        EXPECT_EQ(missed["nonce"].get<std::uint64_t>() % 1000, 0u);
        EXPECT_EQ(missed["hash"].get<std::string>().size(), 64u);
    }
    EXPECT_EQ(solutions["false_count"], 0);
    const auto missedLine = testproc::linesStarting(sweep.outcome.out, "  missed ");
    ASSERT_EQ(missedLine.size(), 1u);
    EXPECT_TRUE(contains(missedLine[0], "nonce " + std::to_string(solutions["missed"][0]["nonce"].get<std::uint64_t>()) +
                                            " hash " + solutions["missed"][0]["hash"].get<std::string>()));
}

// The one missed solution of a kernel that compares with < is the one at the target.
void missedTheSolutionAtTheTarget(const SearchSweep& sweep) {
    const auto& run = sweep.json["runs"][0];
    ASSERT_EQ(run["solutions"]["missed"].size(), 1u);
    char head[17];
    std::snprintf(head, sizeof head, "%016llx", static_cast<unsigned long long>(run["target"].get<std::uint64_t>()));
    EXPECT_EQ(run["solutions"]["missed"][0]["hash"].get<std::string>().substr(0, 16), head);
}

// Entries past capacity land in the guard; no solution is missed or false.
void guardWritten(const SearchSweep& sweep) {
    const auto& run = sweep.json["runs"][0];
    EXPECT_GT(run["guard_words_written"].get<int>(), 0);
    EXPECT_EQ(run["solutions"]["missed_count"], 0);
    EXPECT_EQ(run["solutions"]["false_count"], 0);
}

// --scenario runs the battery's scenarios named, in the battery's order, and
// no other; a misspelt name is refused before any work with every name and
// the nearest one.
TEST(SearchSweep, ScenarioRunsOnlyTheScenariosNamed) {
    struct Case {
        std::vector<std::string> typed;
        std::vector<std::string> run;  // empty: refused
        std::string error;
    };
    const std::vector<Case> cases = {
        {{"prime-pages"}, {"prime-pages"}, ""},
        {{"high-word-set", "uniform-header"}, {"uniform-header", "high-word-set"}, ""},
        {{"prime-page"}, {}, "kernelsweep: --scenario: \"prime-page\" is no scenario of the battery; did you mean "
                             "prime-pages? (the scenarios: uniform-header, header-bytes-differ, across-2^32, "
                             "high-word-set, target-at-a-solution, every-nonce-solves, many-solutions, prime-pages, "
                             "long-range and dataset-over-4GiB)"},
        {{"uniform-header", "acros-2^32"}, {}, "did you mean across-2^32?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.back());
        const SearchSweep sweep = searchSweepOf(sweeptest::sampleSearchKernel(), c.typed);
        ASSERT_TRUE(sweep.outcome.exited) << testproc::describe(sweep.outcome);
        if (c.run.empty()) {
            EXPECT_EQ(sweep.outcome.exitStatus, 2);
            EXPECT_EQ(sweep.outcome.out, "");
            ASSERT_EQ(testproc::lines(sweep.outcome.err).size(), 1u) << sweep.outcome.err;
            EXPECT_TRUE(contains(sweep.outcome.err, c.error)) << sweep.outcome.err;
            EXPECT_TRUE(sweep.json.is_null()) << "nothing written";
            continue;
        }
        EXPECT_EQ(sweep.outcome.exitStatus, 0) << sweep.outcome.out << sweep.outcome.err;
        expectWithinTheTerminal(sweep.outcome.out);
        const auto scenarioLines = testproc::entriesStarting(sweep.outcome.out, "scenario ");
        ASSERT_EQ(scenarioLines.size(), c.run.size()) << sweep.outcome.out;
        const auto runLines = testproc::entriesStarting(sweep.outcome.out, "PASS Search on ");
        ASSERT_EQ(runLines.size(), c.run.size()) << sweep.outcome.out;
        ASSERT_EQ(sweep.json["runs"].size(), c.run.size());
        for (std::size_t i = 0; i < c.run.size(); ++i) {
            EXPECT_EQ(scenarioLines[i].rfind("scenario " + c.run[i] + ": ", 0), 0u) << scenarioLines[i];
            EXPECT_TRUE(contains(runLines[i], ", " + c.run[i] + ": ")) << runLines[i];
            EXPECT_EQ(sweep.json["runs"][i]["scenario"], c.run[i]);
        }
        EXPECT_EQ(testproc::lastOf(testproc::lines(sweep.outcome.out)),
                  "PASS: " + std::to_string(c.run.size()) + " of " + std::to_string(c.run.size()) +
                      " search runs pass");
    }
}

// With --json - the document takes standard output whole, so that a script
// reads it as it is; the report's lines go to standard error instead.
TEST(SearchSweep, JsonOnStandardOutputMovesTheReportToStandardError) {
    testproc::TempDir dir;
    dir.write("search.cl", sweeptest::sampleSearchKernel());
    testproc::Launch launch;
    launch.argv = {KERNELSWEEP, "--search", "-s", dir.file("search.cl"), "--scenario", "uniform-header", "--json", "-"};
    launch.env = kStandIn;
    const testproc::Outcome outcome = testproc::runToEnd(launch, std::chrono::seconds(300));
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.out << outcome.err;
    const nlohmann::json json = nlohmann::json::parse(outcome.out, nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << "standard output is not one JSON document:\n" << outcome.out;
    EXPECT_EQ(json["kind"], "search");
    EXPECT_EQ(json["verdict"], "pass");
    ASSERT_EQ(json["runs"].size(), 1u);
    EXPECT_EQ(json["runs"][0]["scenario"], "uniform-header");
    EXPECT_EQ(testproc::entriesStarting(outcome.err, "scenario uniform-header: ").size(), 1u) << outcome.err;
    EXPECT_EQ(testproc::entriesStarting(outcome.err, "PASS Search on device 0, uniform-header: ").size(), 1u)
        << outcome.err;
    EXPECT_EQ(testproc::lastOf(testproc::lines(outcome.err)), "PASS: 1 of 1 search runs pass");
}

TEST(SearchSweep, FaultyKernelsFailTheirScenarioWithTheSolutionsNamed) {
    struct Case {
        std::string kernel;
        std::string scenario;
        std::string hintWords;
        void (*expect)(const SearchSweep&);
    };
    const std::vector<Case> cases = {
        {"skips_every_1000th", "many-solutions", "not increased atomically, or nonces skipped", missedAreSkippedNonces},
        {"target_exclusive", "target-at-a-solution", "compared with <", missedTheSolutionAtTheTarget},
        {"entries_past_capacity", "every-nonce-solves", "without comparing the count with capacity", guardWritten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kernel);
        const SearchSweep sweep = searchSweep(c.kernel, {c.scenario});
        ASSERT_TRUE(sweep.outcome.exited) << testproc::describe(sweep.outcome);
        EXPECT_EQ(sweep.outcome.exitStatus, 1) << sweep.outcome.out << sweep.outcome.err;
        EXPECT_EQ(testproc::linesStarting(sweep.outcome.out, "FAIL Search on device 0, " + c.scenario + ": ").size(), 1u)
            << sweep.outcome.out;
        EXPECT_EQ(testproc::linesStarting(sweep.outcome.out, "  hint: ").size(), 1u) << sweep.outcome.out;
        expectWithinTheTerminal(sweep.outcome.out);
        const auto hints = testproc::entriesStarting(sweep.outcome.out, "  hint: ");
        ASSERT_EQ(hints.size(), 1u) << sweep.outcome.out;
        EXPECT_TRUE(contains(hints[0], c.hintWords)) << sweep.outcome.out;
        const auto again = testproc::linesStarting(sweep.outcome.out, "  run it alone: ");
        ASSERT_EQ(again.size(), 1u) << sweep.outcome.out;
        EXPECT_TRUE(contains(again[0], " --search ")) << again[0];
        EXPECT_TRUE(contains(again[0], "--scenario=" + c.scenario)) << again[0];
        // The page marks each missed solution on its run's strip.
        for (const auto& missed : sweep.json["runs"][0]["solutions"]["missed"])
            EXPECT_TRUE(contains(sweep.page, "missed: nonce " + std::to_string(missed["nonce"].get<std::uint64_t>())));
        ASSERT_EQ(sweep.json["runs"].size(), 1u);
        EXPECT_EQ(sweep.json["runs"][0]["verdict"], "fail");
        EXPECT_EQ(sweep.json["verdict"], "fail");
        c.expect(sweep);
    }
}

}  // namespace

namespace {

// Refused before any work, with one line on standard error, exit status 2,
// nothing on standard output, and the JSON and the page holding the error
// document with that line: a kernel that does not take the contract's
// arguments, and a range's dataset larger than the device's largest allocation.
TEST(SearchSweep, RefusalsComeBeforeAnyWork) {
    std::string uintStartNonce = sweeptest::sampleSearchKernel();
    const std::size_t at = uintStartNonce.find("ulong startNonce");
    ASSERT_NE(at, std::string::npos);
    uintStartNonce.replace(at, 5, "uint");
    struct Case {
        std::string what;
        std::string source;
        std::vector<std::string> options;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"three arguments",
         "kernel void Search(global const uint* dataset, uint pages, global uint* found) {\n"
         "    found[0] = dataset[0] + pages;\n"
         "}\n",
         {},
         "kernelsweep: Search takes 3 arguments; the host passes 7: global uint16* dataset, uint datasetPages, "
         "constant uint* header, ulong startNonce, ulong target, global uint* found, uint capacity"},
        {"a 4-byte startNonce, no argument types", uintStartNonce, {},
         "kernelsweep: Search's argument 4 (startNonce) refuses an 8-byte ulong in clSetKernelArg; the host passes 7: "},
        {"a 4-byte startNonce, argument types", uintStartNonce, {"--build-options", "-cl-kernel-arg-info"},
         "kernelsweep: Search takes (global uint16* dataset, uint datasetPages, constant uint* header, uint startNonce, "
         "ulong target, global uint* found, uint capacity); its argument 4 is uint (4 bytes) where the host passes "
         "ulong startNonce (8 bytes); the host passes 7: "},
        {"a dataset past the largest allocation", sweeptest::sampleSearchKernel(),
         {"--dataset-items", "4000000000", "--count", "64"},
         "kernelsweep: the dataset of 238.4 GiB is larger than the largest allocation of device \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testproc::TempDir dir;
        dir.write("search.cl", c.source);
        testproc::Launch launch;
        launch.argv = {KERNELSWEEP, "--search", "-s", dir.file("search.cl"), "--json", dir.file("out.json"),
                       "--html", dir.file("page.html")};
        launch.argv.insert(launch.argv.end(), c.options.begin(), c.options.end());
        launch.env = kStandIn;
        const testproc::Outcome outcome = testproc::runToEnd(launch, std::chrono::seconds(300));
        ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
        EXPECT_EQ(outcome.exitStatus, 2);
        EXPECT_EQ(outcome.out, "");
        ASSERT_EQ(testproc::lines(outcome.err).size(), 1u) << outcome.err;
        EXPECT_TRUE(contains(outcome.err, c.error)) << outcome.err;
        const std::string line = testproc::lines(outcome.err)[0].substr(std::string("kernelsweep: ").size());
        const nlohmann::json json = nlohmann::json::parse(testproc::readFile(dir.file("out.json")));
        EXPECT_EQ(json["kind"], "search");
        EXPECT_EQ(json["verdict"], "error");
        EXPECT_EQ(json["error"], line);
        EXPECT_EQ(json["kernels"], nlohmann::json::array({"Search"}));
        const std::string page = testproc::readFile(dir.file("page.html"));
        EXPECT_TRUE(contains(page, "<title>kernelsweep --search: ERROR</title>")) << page;
        EXPECT_TRUE(contains(page, "The search stopped before any run")) << page;
    }
}

}  // namespace

namespace {

// On the simulator a count read and written back is a race, whichever nonces
// the work-items find: the one fault of the battery a CPU device cannot show.
TEST(SearchSweep, TheSimulatorNamesARaceOnTheCount) {
    const SearchSweep right = searchSweepOf(sweeptest::sampleSearchKernel(), {}, {"--sanitize"});
    ASSERT_TRUE(right.outcome.exited) << testproc::describe(right.outcome);
    EXPECT_EQ(right.outcome.exitStatus, 0) << right.outcome.out << right.outcome.err;
    EXPECT_EQ(testproc::linesStarting(right.outcome.out, "  finding: ").size(), 0u) << right.outcome.out;

    const std::string source = sweeptest::searchKernel("count_not_atomic");
    const SearchSweep racy = searchSweepOf(source, {}, {"--sanitize"});
    ASSERT_TRUE(racy.outcome.exited) << testproc::describe(racy.outcome);
    EXPECT_EQ(racy.outcome.exitStatus, 1) << racy.outcome.out << racy.outcome.err;
    ASSERT_EQ(racy.json["runs"].size(), 1u);
    bool raceOnTheCount = false;
    for (const auto& finding : racy.json["runs"][0]["findings"]) {
        const std::string kind = finding["kind"];
        if (kind.rfind("data-race", 0) == 0 && contains(finding["source"].get<std::string>(), "found[0]")) {
            raceOnTheCount = true;
            EXPECT_NE(testproc::lines(source).at(finding["line"].get<std::size_t>() - 1).find("found[0]"),
                      std::string::npos);
        }
    }
    EXPECT_TRUE(raceOnTheCount) << racy.outcome.out;
}

// A Search kernel the simulator cannot create (it calls a function nowhere
// defined) is refused with the simulator's own reason, read from what its
// worker wrote, not as a kernel the program lacks; the JSON's error document
// says the same.
TEST(SearchSweep, AKernelTheSimulatorCannotCreateIsRefusedWithItsReason) {
    const std::string source =
        "uint helper(uint x);\n"
        "kernel void Search(global const uint16* dataset, uint datasetPages, constant uint* header, ulong startNonce,\n"
        "                   ulong target, global volatile uint* found, uint capacity) {\n"
        "    if (get_global_id(0) == 0)\n"
        "        found[1] = helper(header[0]) + dataset[0].s0 + datasetPages + (uint)startNonce + (uint)target + capacity;\n"
        "}\n";
    const SearchSweep sweep = searchSweepOf(source, {}, {"--sanitize"});
    ASSERT_TRUE(sweep.outcome.exited) << testproc::describe(sweep.outcome);
    EXPECT_EQ(sweep.outcome.exitStatus, 2) << sweep.outcome.out << sweep.outcome.err;
    EXPECT_EQ(testproc::lines(sweep.outcome.err).size(), 1u) << sweep.outcome.err;
    EXPECT_TRUE(contains(sweep.outcome.err, "kernel Search on the simulator: cannot create the kernel: Undefined "
                                            "external function: helper"))
        << sweep.outcome.err;
    EXPECT_FALSE(contains(sweep.outcome.err, "CL_INVALID_KERNEL_NAME")) << sweep.outcome.err;
    EXPECT_EQ(sweep.json["kind"], "search");
    EXPECT_EQ(sweep.json["verdict"], "error");
    EXPECT_EQ("kernelsweep: " + sweep.json["error"].get<std::string>(), testproc::lines(sweep.outcome.err).at(0));
}

// The sample Search kernel with the rotate of Keccak's rho step taken from
// amdRotate on the path condition chooses (the rho offsets hold rotations of
// 32 and more), and the portable rotate otherwise.
std::string searchWithRotate(const std::string& condition, const std::string& amdRotate) {
    std::string source = sweeptest::sampleSearchKernel();
    const std::string rho = "rotate(lanes[from], (ulong)keccakRhoOffsets[from])";
    const std::string first = "#define PAGE_WORDS";
    const std::size_t use = source.find(rho), defines = source.find(first);
    if (use == std::string::npos || defines == std::string::npos || defines > use) return "";
    source.replace(use, rho.size(), "SEARCH_ROTL(lanes[from], keccakRhoOffsets[from])");
    return source.insert(defines, "#ifdef " + condition + "\n" + amdRotate +
                                      "#define SEARCH_ROTL(x, n) amd_path_rotl64((x), (uint)(n))\n#else\n"
                                      "#define SEARCH_ROTL(x, n) rotate((x), (ulong)(n))\n#endif\n");
}

// Search kernels get the dataset kernels' prelude: an AMD path runs through
// its emulations (on the simulator too, whose runtime has none of AMD's
// functions), and what it cannot run is named, in the text, the JSON and the page.
TEST(SearchSweep, AmdPathsRunThroughThePreludeAndTheRestIsNamed) {
    const std::string emulated = "AMD paths: cl_amd_media_ops emulated (amd_bitalign), with gfx900's macros";
    struct Case {
        const char* what;
        std::string source;
        std::vector<std::string> options;
        int exitStatus;
        std::string amdLine;  // the first "AMD paths" line, up to its length
        unsigned linesNotRun;
    };
    const std::vector<Case> cases = {
        {"a right rotate under cl_amd_media_ops", searchWithRotate("cl_amd_media_ops", sweeptest::funnelRotate("amd_bitalign", true)),
         {}, 0, emulated, 0},
        {"a rotate under cl_amd_media_ops wrong for rotations >= 32",
         searchWithRotate("cl_amd_media_ops", sweeptest::funnelRotate("amd_bitalign", false)), {}, 1, emulated, 0},
        {"inline assembly under __AMDGCN__", searchWithRotate("__AMDGCN__", sweeptest::assemblyRotate()), {}, 0,
         "AMD paths: __AMDGCN__ not emulated: ", 5},
        {"a right rotate under cl_amd_media_ops on the simulator",
         searchWithRotate("cl_amd_media_ops", sweeptest::funnelRotate("amd_bitalign", true)), {"--sanitize"}, 0,
         emulated, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.source.empty());
        const SearchSweep sweep =
            searchSweepOf(c.source, c.options.empty() ? std::vector<std::string>{"uniform-header"}
                                                      : std::vector<std::string>{},
                          c.options);
        const std::string& out = sweep.outcome.out;
        ASSERT_TRUE(sweep.outcome.exited) << testproc::describe(sweep.outcome);
        EXPECT_EQ(sweep.outcome.exitStatus, c.exitStatus) << out << sweep.outcome.err;
        const auto amdLines = testproc::entriesStarting(out, "AMD paths");
        ASSERT_FALSE(amdLines.empty()) << out;
        EXPECT_EQ(amdLines.front().substr(0, c.amdLine.size()), c.amdLine) << out;
        EXPECT_EQ(testproc::linesStarting(out, c.exitStatus == 0 ? "PASS Search" : "FAIL Search").size(), 1u) << out;
        const auto notRun = testproc::entriesStarting(out, "not run here: ");
        // The AMD paths' lines fit 120 columns, a longer one going on indented.
        for (const char* start : {"AMD paths", "not run here: "})
            for (const std::string& line : testproc::linesStarting(out, start)) {
                EXPECT_LE(line.size(), 120u) << line;
            }
        const std::string last = testproc::lastOf(testproc::lines(out));
        const auto& paths = sweep.json.at("amd_paths");
        EXPECT_EQ(paths.at("lines_not_run_here"), c.linesNotRun);
        if (c.linesNotRun == 0) {
            EXPECT_TRUE(notRun.empty()) << out;
            EXPECT_TRUE(paths.at("not_run_here").empty());
            EXPECT_FALSE(contains(last, "not run here")) << last;
            EXPECT_FALSE(contains(sweep.page, "not-run-here"));
            continue;
        }
        ASSERT_EQ(notRun.size(), 1u) << out;
        EXPECT_TRUE(contains(notRun[0], ", under __AMDGCN__ (compiled for gfx900 and gfx1030): not emulated, "))
            << notRun[0];
        EXPECT_TRUE(contains(last, ", " + std::to_string(c.linesNotRun) + " lines not run here")) << last;
        ASSERT_EQ(paths.at("not_run_here").size(), 1u);
        EXPECT_EQ(paths.at("not_run_here")[0].at("condition"), "under __AMDGCN__");
        EXPECT_TRUE(contains(sweep.page, "<section class=\"not-run-here\"")) << sweep.page.substr(0, 400);
    }
}

// Each run line names the device that ran it by the index its device line
// gives, as the dataset sweep's lines do, and each device gets its verdict
// line by name: the second of two identical cards is told apart from the first.
TEST(SearchSweep, RunLinesNameTheDeviceThatRanThem) {
    struct Case {
        std::string device;            // --device
        std::vector<unsigned> ran;     // the indexes of the devices that ran
    };
    const std::vector<Case> cases = {{"1", {1}}, {"all", {0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("--device " + c.device);
        testproc::TempDir dir;
        dir.write("search.cl", sweeptest::sampleSearchKernel());
        testproc::Launch launch;
        launch.argv = {KERNELSWEEP, "--search", "-s", dir.file("search.cl"), "--device", c.device, "--scenario",
                       "uniform-header", "--json", dir.file("out.json")};
        launch.env = kStandIn;
        launch.env.push_back({"POCL_DEVICES", "pthread pthread"});
        const testproc::Outcome outcome = testproc::runToEnd(launch, std::chrono::seconds(300));
        ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
        EXPECT_EQ(outcome.exitStatus, 0) << outcome.out << outcome.err;
        const nlohmann::json json = nlohmann::json::parse(testproc::readFile(dir.file("out.json")));
        ASSERT_EQ(json["runs"].size(), c.ran.size());
        ASSERT_EQ(testproc::linesStarting(outcome.out, "PASS Search on device ").size(), c.ran.size()) << outcome.out;
        ASSERT_EQ(testproc::linesStarting(outcome.out, "device ").size(), 2 * c.ran.size()) << outcome.out;
        for (std::size_t i = 0; i < c.ran.size(); ++i) {
            const std::string device = "device " + std::to_string(c.ran[i]);
            EXPECT_EQ(json["runs"][i]["device_index"], c.ran[i]);
            EXPECT_EQ(testproc::linesStarting(outcome.out, device + ": \"").size(), 1u) << outcome.out;
            EXPECT_EQ(testproc::linesStarting(outcome.out, "PASS Search on " + device + ", uniform-header: ").size(), 1u)
                << outcome.out;
            const auto verdict = testproc::linesStarting(outcome.out, device + " \"");
            ASSERT_EQ(verdict.size(), 1u) << outcome.out;
            EXPECT_TRUE(contains(verdict[0], "\": PASS, 1 of 1 run passes")) << verdict[0];
        }
    }
}

// --strict fails a search that passed but left lines an AMD GPU compiles
// unrun here, and only such a search.
TEST(SearchSweep, StrictFailsAPassThatLeftLinesNotRunHere) {
    struct Case {
        const char* what;
        std::string source;
        std::vector<std::string> options;
        int exitStatus;
    };
    const std::string assembly = searchWithRotate("__AMDGCN__", sweeptest::assemblyRotate());
    const std::vector<Case> cases = {
        {"lines not run here", assembly, {}, 0},
        {"lines not run here, --strict", assembly, {"--strict"}, 1},
        {"every line run, --strict", sweeptest::sampleSearchKernel(), {"--strict"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.source.empty());
        const SearchSweep sweep = searchSweepOf(c.source, {"uniform-header"}, c.options);
        ASSERT_TRUE(sweep.outcome.exited) << testproc::describe(sweep.outcome);
        EXPECT_EQ(sweep.outcome.exitStatus, c.exitStatus) << sweep.outcome.out << sweep.outcome.err;
        EXPECT_EQ(testproc::linesStarting(sweep.outcome.out, "PASS Search on ").size(), 1u) << sweep.outcome.out;
        EXPECT_EQ(testproc::lastOf(testproc::lines(sweep.outcome.out)).rfind("PASS: 1 of 1 search runs pass", 0), 0u)
            << sweep.outcome.out;
    }
}

// A launch the simulator refuses fails its run with the simulator's reason,
// which its worker wrote during the launch, and the reason is a line on
// standard error too.
TEST(SearchSweep, TheSimulatorsReasonForRefusingALaunchReachesTheVerdict) {
    const std::string source =
        "kernel void Search(global const uint16* dataset, uint datasetPages, constant uint* header, ulong startNonce,\n"
        "                   ulong target, global volatile uint* found, uint capacity) {\n"
        "    local uint staged[32768];\n"
        "    staged[get_local_id(0)] = header[0];\n"
        "    barrier(CLK_LOCAL_MEM_FENCE);\n"
        "    if (get_global_id(0) == 0)\n"
        "        found[1] = staged[1] + dataset[0].s0 + datasetPages + (uint)startNonce + (uint)target + capacity;\n"
        "}\n";
    const SearchSweep sweep = searchSweepOf(source, {}, {"--sanitize"});
    ASSERT_TRUE(sweep.outcome.exited) << testproc::describe(sweep.outcome);
    EXPECT_EQ(sweep.outcome.exitStatus, 1) << sweep.outcome.out << sweep.outcome.err;
    const std::string reason = "total local memory size (131072) exceeds device maximum of 65536";
    const auto runLine = testproc::entriesStarting(sweep.outcome.out, "FAIL Search on ");
    ASSERT_EQ(runLine.size(), 1u) << sweep.outcome.out;
    EXPECT_TRUE(contains(runLine[0], "from clEnqueueNDRangeKernel; the simulator says: " + reason)) << runLine[0];
    EXPECT_EQ(testproc::lines(sweep.outcome.err),
              std::vector<std::string>{"kernelsweep: Search: the simulator refused clEnqueueNDRangeKernel "
                                       "(CL_OUT_OF_RESOURCES): " + reason});
    ASSERT_EQ(sweep.json["runs"].size(), 1u);
    EXPECT_EQ(sweep.json["runs"][0]["verdict"], "fail");
    EXPECT_TRUE(contains(sweep.json["runs"][0]["error"].get<std::string>(), reason)) << sweep.json["runs"][0].dump();
}

// Search kernels that are right at the simulated launch's target, where every
// nonce solves, whatever they compute: each reports every nonce it tests.
std::string everyNonceKernel(const std::string& before, const std::string& body, const std::string& entry) {
    return before +
           "kernel void Search(global const uint16* dataset, uint datasetPages, constant uint* header, ulong startNonce,\n"
           "                   ulong target, global volatile uint* found, uint capacity) {\n"
           "    ulong nonce = startNonce + get_global_id(0);\n" +
           body +
           "    if (target == ~0UL || dataset[0].s0 + datasetPages == 0u) {\n"
           "        uint k = atomic_inc(&found[0]);\n"
           "        if (k < capacity) {\n" +
           entry +
           "        }\n"
           "    }\n"
           "}\n";
}

// --sanitize builds a Search kernel for the simulator as it builds dataset
// kernels: unoptimised first, so that an out-of-bounds store the optimiser
// would drop is simulated, and as OpenCL 1.2 when the simulator stops on the
// generic address space.
TEST(SearchSweep, TheSimulatorGetsTheBuildsOfItsLadder) {
    const std::string plainEntry =
        "            found[1 + 2 * k] = (uint)nonce;\n"
        "            found[2 + 2 * k] = (uint)(nonce >> 32);\n";
    struct Case {
        std::string what;
        std::string source;
        int exitStatus;
        std::string findingAt;  // the source text of the line a finding names; empty: no finding
        std::string buildOptions;
        std::string buildReason;  // in the JSON's simulator_build_reason; empty: none
    };
    const std::vector<Case> cases = {
        {"a local store past its array's end",
         everyNonceKernel("", "    local uint seen[4];\n"
                              "    seen[get_local_id(0)] = header[get_local_id(0) % 8];\n"
                              "    barrier(CLK_LOCAL_MEM_FENCE);\n"
                              "    if (seen[0] == 0x12345678u) return;\n",
                          plainEntry),
         1, "seen[get_local_id(0)] = header[get_local_id(0) % 8];", "-cl-std=CL2.0 -Werror -cl-opt-disable", ""},
        {"a private array through the generic address space",
         everyNonceKernel("uint wordAt(const uint* words, uint i) { return words[i]; }\n", "",
                          "            uint halves[2] = {(uint)nonce, (uint)(nonce >> 32)};\n"
                          "            found[1 + 2 * k] = wordAt(halves, 0);\n"
                          "            found[2 + 2 * k] = wordAt(halves, 1);\n"),
         0, "", "-cl-std=CL1.2 -Werror -cl-opt-disable",
         "\"-cl-std=CL2.0 -Werror -cl-opt-disable\": the simulator stopped: Unsupported instruction: addrspacecast"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SearchSweep sweep = searchSweepOf(c.source, {}, {"--sanitize"});
        ASSERT_TRUE(sweep.outcome.exited) << testproc::describe(sweep.outcome);
        EXPECT_EQ(sweep.outcome.exitStatus, c.exitStatus) << sweep.outcome.out << sweep.outcome.err;
        EXPECT_EQ(testproc::linesStarting(sweep.outcome.out,
                                          "  built for the simulator with \"-cl-std=CL2.0 -Werror -cl-opt-disable\": "
                                          "unoptimised")
                      .size(),
                  1u)
            << sweep.outcome.out;
        ASSERT_EQ(sweep.json["runs"].size(), 1u);
        const auto& run = sweep.json["runs"][0];
        EXPECT_EQ(run["simulator_build_options"], c.buildOptions);
        if (c.buildReason.empty()) {
            EXPECT_TRUE(run["simulator_build_reason"].is_null()) << run.dump();
        } else {
            EXPECT_TRUE(contains(run["simulator_build_reason"].get<std::string>(), c.buildReason)) << run.dump();
            EXPECT_EQ(testproc::linesStarting(sweep.outcome.out, "  built with \"" + c.buildOptions +
                                                                     "\" for the simulator instead, which could not run ")
                          .size(),
                      1u)
                << sweep.outcome.out;
        }
        bool foundAtLine = false;
        for (const auto& finding : run["findings"])
            foundAtLine = foundAtLine || contains(finding["source"].get<std::string>(), c.findingAt);
        EXPECT_EQ(foundAtLine, !c.findingAt.empty()) << run["findings"].dump(1);
        EXPECT_EQ(run["solutions"]["missed_count"], 0) << run.dump();
        EXPECT_EQ(run["solutions"]["false_count"], 0) << run.dump();
    }
}

#ifdef KERNELSWEEP_HAS_COMGR
TEST(SearchSweep, IsaReportsASearchKernel) {
    testproc::TempDir dir;
    dir.write("search.cl", sweeptest::sampleSearchKernel());
    testproc::Launch launch;
    launch.argv = {KERNELSWEEP, "--search", "--isa", "gfx900", "-s", dir.file("search.cl")};
    const testproc::Outcome outcome = testproc::runToEnd(launch, std::chrono::seconds(300));
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.out << outcome.err;
    EXPECT_EQ(testproc::linesStarting(outcome.out, "gfx900 Search wave=64 ").size(), 1u) << outcome.out;
}
#endif

}  // namespace

namespace {

// --repeat runs and checks each search run again; the rate's spread over the
// passes is given beside the first pass's rate, and each pass's rate in the JSON.
TEST(SearchSweep, RepeatedPassesGiveTheRatesSpread) {
    const SearchSweep sweep = searchSweepOf(sweeptest::sampleSearchKernel(), {"across-2^32"}, {"--repeat", "3"});
    ASSERT_TRUE(sweep.outcome.exited) << testproc::describe(sweep.outcome);
    EXPECT_EQ(sweep.outcome.exitStatus, 0) << sweep.outcome.out << sweep.outcome.err;
    const auto spread = testproc::linesStarting(sweep.outcome.out, "  rate over 3 passes: median ");
    ASSERT_EQ(spread.size(), 1u) << sweep.outcome.out;
    EXPECT_TRUE(contains(spread[0], "H/s to ")) << spread[0];
    // PoCL keeps no argument types without -cl-kernel-arg-info: the run says how far it checked.
    EXPECT_EQ(testproc::linesStarting(sweep.outcome.out,
                                      "  arguments checked by count and size only: the device gives no argument types")
                  .size(),
              1u)
        << sweep.outcome.out;
    const auto& passes = sweep.json["runs"][0]["hash_rate"]["passes"];
    ASSERT_EQ(passes.size(), 3u);
    for (const auto& rate : passes) EXPECT_GT(rate.get<double>(), 0);
    EXPECT_EQ(passes[0].get<double>(), sweep.json["runs"][0]["hash_rate"]["hashes_per_second"].get<double>());
}

}  // namespace

namespace {

// --dataset-from: the source's dataset kernel builds the dataset on the
// device, the host checks every item, and the search runs over it; a kernel
// the source lacks stops the sweep before any run.
TEST(SearchSweep, ADatasetKernelBuildsTheDatasetTheHostChecks) {
    struct Case {
        std::string datasetKernel;  // faulty_kernels/ file renamed BuildDataset; "" for a name the source lacks
        int exitStatus;
        std::string datasetLine;
    };
    const std::vector<Case> cases = {
        {"grid_stride_loop", 0, "PASS dataset by BuildDataset on device 0: 32768 of 32768 items match the host's"},
        {"seed_not_modulo", 1,
         "FAIL dataset by BuildDataset on device 0: 12345 of 32768 items match the host's; first differing: 12345, "},
        {"", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.datasetKernel);
        testproc::TempDir dir;
        dir.write("search.cl", sweeptest::searchKernel("right_search") +
                                   (c.datasetKernel.empty() ? "" : sweeptest::renamedKernel(c.datasetKernel, "BuildDataset")));
        testproc::Launch launch;
        launch.argv = {KERNELSWEEP, "--search", "-s", dir.file("search.cl"), "--dataset-from", "BuildDataset",
                       "--dataset-items", "32768", "--count", "1024"};
        launch.env = kStandIn;
        const testproc::Outcome outcome = testproc::runToEnd(launch, std::chrono::seconds(300));
        ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
        EXPECT_EQ(outcome.exitStatus, c.exitStatus) << outcome.out << outcome.err;
        if (c.datasetLine.empty()) {
            EXPECT_EQ(outcome.out, "");
            EXPECT_TRUE(contains(outcome.err, "BuildDataset")) << outcome.err;
        } else {
            EXPECT_EQ(testproc::linesStarting(outcome.out, c.datasetLine).size(), 1u) << outcome.out;
        }
    }
}

}  // namespace
