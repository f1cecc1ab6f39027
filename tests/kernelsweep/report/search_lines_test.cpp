// The lines of a search run: what was verified, and the faults named.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "kernelsweep/format/wrapped_line.h"
#include "kernelsweep/plan/search_scenarios.h"
#include "kernelsweep/report/search_lines.h"
#include "text_lines.h"

namespace kernelsweep {
namespace {

// Zero-fills the hash and then sets only its first and last bytes, so its hex text begins with the
// given byte and ends in ab, as hash1 below shows for 1; a different first byte keeps each
// expected entry apart.
FinalHash hashStartingWith(std::uint8_t first) {
    FinalHash hash{};
    hash[0] = first;
    hash[31] = 0xAB;
    return hash;
}

// Exact powers of two from 2^10 up print as 2^n, while smaller counts such as 512 and any
// non-power such as 1000, 2^24 + 1 or the largest 64-bit value print in full decimal.
TEST(SearchLines, NonceCounts) {
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {0, "0"}, {1, "1"}, {512, "512"}, {1000, "1000"}, {1024, "2^10"}, {1u << 24, "2^24"},
        {(1u << 24) + 1, "16777217"}, {std::uint64_t{1} << 63, "2^63"}, {~std::uint64_t{0}, "18446744073709551615"}};
    // Streaming the count names the failing case, since the loop leaves no other trace of which
    // pair failed.
    for (const auto& [count, text] : cases) EXPECT_EQ(nonceCountText(count), text) << count;
}

TEST(SearchLines, WhatWasVerified) {
    // A windowed run searches 2^24 nonces with everyNonceVerified false, so the completeness
    // clause names the 196608 nonces checked instead of every nonce.
    SearchTally windowed;
    windowed.launches = 1;
    windowed.searched = 1u << 24;
    windowed.reported = windowed.reportedRight = 1021;
    windowed.verifiedNonces = 196608;
    windowed.everyNonceVerified = false;
    EXPECT_EQ(verificationText(windowed),
              "2^24 nonces searched; all 1021 reported solutions verified; completeness checked on 196608 nonces");

    // A whole run sets verifiedNonces equal to searched and leaves everyNonceVerified at its
    // default; the solution clause then changes its wording with the reported count: the 1, no
    // solution, or all 7.
    SearchTally whole;
    whole.launches = 2;
    whole.searched = whole.verifiedNonces = 5000;
    whole.reported = 1;
    EXPECT_EQ(verificationText(whole),
              "5000 nonces searched; the 1 reported solution verified; completeness checked on every nonce");
    whole.reported = 0;
    EXPECT_EQ(verificationText(whole), "5000 nonces searched; no solution reported; completeness checked on every nonce");
    // With 7 reported and falseCount 2, the 2 false are added after the clause, which still names
    // all 7 as verified.
    whole.reported = 7;
    whole.falseCount = 2;
    EXPECT_EQ(verificationText(whole),
              "5000 nonces searched; all 7 reported solutions verified, 2 false; completeness checked on every nonce");
}

TEST(SearchLines, HashRateBesideItsBound) {
    // The share is rate over bound: 38.2e6 / 47.1e6 is 0.811, printed as 81 %.
    EXPECT_EQ(hashRateText(38.2e6, 47.1e6, false), "38.2 MH/s, 81 % of this device's page-read bound (47.1 MH/s)");
    // A bound of 0 leaves the rate alone, with no comparison.
    EXPECT_EQ(hashRateText(850, 0, false), "850 H/s");
    // 1.234 / 1.2 is 1.028, so 103 %: the share is not held at 100, both MH/s figures keep three
    // significant digits, and the CPU flag appends its note.
    EXPECT_EQ(hashRateText(1.234e6, 1.2e6, true),
              "1.23 MH/s, 103 % of this device's page-read bound (1.20 MH/s); the figures are the CPU's, not a GPU's");
}

TEST(SearchLines, TheFaultsOfAFailedRun) {
    SearchTally t;
    t.launches = 1;
    // A tally with a launch but no faults yields no text at all.
    EXPECT_EQ(searchFaultLines(t), "");  // passed

    const std::string hash1 = "01000000000000000000000000000000000000000000000000000000000000ab";
    // Three missed solutions at nonces 1000, 2000 and 3000 with one hash; the limit of 2 passed
    // below lists two and counts the third as 1 more.
    for (std::uint64_t i = 0; i < 3; ++i) t.missed.push_back({1000 * (i + 1), hashStartingWith(1)});
    t.missedCount = 3;
    // Nonce 2^32 with its flag set prints as outside the launch.
    t.falseSolutions.push_back({4294967296ull, hashStartingWith(0xFF), true});
    t.falseCount = 1;
    // One launch from nonce 0 whose found[0] held 9 where the host counted 12.
    t.countFaults.push_back({0, 9, 12, true});
    t.countFaultCount = 1;
    // Four guard Words past the result area were written.
    t.guardWordsWritten = 4;
    // A list longer than the terminal's 120 columns breaks between its entries.
    EXPECT_EQ(searchFaultLines(t, 2),
              "  missed 3 solutions: nonce 1000 hash " + hash1 + ",\n"
                  "    nonce 2000 hash " + hash1 + ", 1 more\n"
                  "  1 false solution:\n"
                  "    nonce 4294967296 (outside the launch) hash "
                  "ff000000000000000000000000000000000000000000000000000000000000ab\n"
                  "  found[0] wrong in 1 launch: 9 where the host counts 12 (launch from nonce 0)\n"
                  "  4 guard Words after found[2 * capacity] written\n");
    // Ten listed of a thousand: one entry a line after the first, the count of the rest after the last.
    SearchTally many;
    many.launches = 1;
    // missedCount says 1000 while only ten entries are kept, so the text lists those ten and names
    // the other 990 as more.
    many.missedCount = 1000;
    for (std::uint64_t i = 0; i < 10; ++i) many.missed.push_back({1000 * (i + 1), hashStartingWith(1)});
    const std::vector<std::string> lines = testproc::lines(searchFaultLines(many, 10));
    // Ten lines: the heading with the first entry, then entries 2 through 10, one a line.
    ASSERT_EQ(lines.size(), 10u);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), kTerminalColumns) << lines[i];
        // rfind at position 0 tests that line i begins with entry i + 1, whose nonce is 1000 * (i
        // + 1).
        EXPECT_EQ(lines[i].rfind("    nonce " + std::to_string(1000 * (i + 1)) + " hash " + hash1, 0), 0u) << lines[i];
    }
    // The last ten characters must be exactly the rest count, 1000 minus the ten listed.
    EXPECT_EQ(lines.back().substr(lines.back().size() - 10), ", 990 more") << lines.back();
}

// Holds every line of the text to the terminal width except lines beginning with the rerun prefix,
// which carry a shell command kept unbroken.
void expectWithinTheTerminal(const std::string& text) {
    for (const std::string& line : testproc::lines(text))
        if (line.rfind("  run it alone: ", 0) != 0) {
            EXPECT_LE(line.size(), kTerminalColumns) << line;
        }
}

// Each scenario's line and what it is for fit the terminal, going on indented
// by two spaces more, with their words whole.
TEST(SearchLines, TheBatterysScenarioLinesFitTheTerminal) {
    for (const SearchScenario& s : searchBattery()) {
        SCOPED_TRACE(s.name);
        const std::string text = searchScenarioLines(s);
        expectWithinTheTerminal(text);
        // unwrappedLines joins each continuation back onto its line, so a scenario must give
        // exactly two logical lines, its settings and its purpose, however they wrapped.
        const std::vector<std::string> whole = testproc::unwrappedLines(text);
        ASSERT_EQ(whole.size(), 2u) << text;
        // The settings line must start with the name and dataset and end with capacity and local
        // size; the nonce range between them goes unchecked.
        EXPECT_EQ(whole[0].rfind("scenario " + s.name + ": dataset " + describeSearchDataset(s.dataset) + ", nonces ",
                                 0),
                  0u)
            << whole[0];
        const std::string end = ", capacity " + std::to_string(s.capacity) + ", local " + std::to_string(s.localSize);
        EXPECT_EQ(whole[0].substr(whole[0].size() - end.size()), end) << whole[0];
        EXPECT_EQ(whole[1], "  for: " + s.purpose);
    }
}

// A single launch over 4096 nonces, each verified, with all 278 reported solutions right; each
// case below changes only what it tests.
SearchRun runOf(const std::string& scenario, Verdict verdict) {
    SearchRun run;
    run.kernel = "Search";
    run.scenario.name = scenario;
    run.verdict = verdict;
    run.record.tally.launches = 1;
    run.record.tally.searched = run.record.tally.verifiedNonces = 4096;
    run.record.tally.reported = run.record.tally.reportedRight = 278;
    run.record.tally.everyNonceVerified = true;
    return run;
}

struct RunCase {
    const char* name;
    SearchRun run;
    std::vector<std::string> entries;  // the lines as they read unwrapped
};

// Lets gtest print a case by its name instead of its raw bytes when a parameterised test fails.
std::ostream& operator<<(std::ostream& out, const RunCase& c) {
    return out << c.name;
}

RunCase passingOnACpu() {
    // The expected rate is 4096 nonces over 0.4 seconds, 10240 H/s, about 60 % of the 17100 H/s
    // bound, with the CPU note.
    RunCase c{"a pass with its rate beside the bound, on a CPU", runOf("target-at-a-solution", Verdict::pass), {}};
    c.run.record.launchSeconds = {0.4};
    c.run.boundHashesPerSecond = 17100;
    c.run.cpuDevice = true;
    c.entries = {"PASS Search on device 0, target-at-a-solution: " + verificationText(c.run.record.tally) + "; " +
                 hashRateText(4096 / 0.4, 17100, true)};
    return c;
}

RunCase failedWithEverything() {
    RunCase c{"a failure with its solutions, findings, build and hint", runOf("across-2^32", Verdict::fail), {}};
    c.run.record.tally.reported = 231;
    // falseCount is 101 with no false entries stored, so the expected line lists none and calls
    // all 101 more.
    c.run.record.tally.falseCount = 101;
    c.run.record.tally.missedCount = 1;
    // One missed nonce just past 2^32, 4294967321, beyond what 32 bits can hold.
    c.run.record.tally.missed = {{4294967321ull, hashStartingWith(0x0d)}};
    c.run.onSimulator = true;
    Finding race;
    race.kind = "data-race-write-write-global";
    race.file = "my_search_kernel_with_a_long_name.cl";
    race.first.line = 244;
    race.first.source = "found[0] = found[0] + 1; /* the count of the solutions found so far, not increased atomically */";
    race.count = 127;
    c.run.findings = {race};
    c.run.simulatorBuildOptions = "-cl-std=CL1.2 -Werror -cl-opt-disable";
    c.run.simulatorBuildReason = "\"-cl-std=CL2.0 -Werror -cl-opt-disable\": the simulator stopped: Unsupported instruction: "
                                 "addrspacecast at search.cl:303:22";
    c.run.hints = {{HintKind::offset16Bits, "solutions missed only past a crossing of 2^32, or reported with a wrong "
                                            "high Word: the nonce kept in 32 bits, or the carry into its high Word lost?"}};
    // The command with its prefix runs past 120 columns, so it is the line the width check must
    // skip.
    c.run.rerunCommand = "build/kernelsweep/kernelsweep --search --source=my_search_kernel_with_a_long_name.cl "
                         "--kernel=Search --device=0 '--scenario=across-2^32' --sanitize";
    // The entries come as heading, missed, false, finding, simulator build, hint, then the rerun
    // command.
    c.entries = {
        "FAIL Search on device 0, across-2^32: " + verificationText(c.run.record.tally),
        "  missed 1 solution: nonce 4294967321 hash " + hashText(hashStartingWith(0x0d)),
        "  101 false solutions: 101 more",
        "  finding: data-race-write-write-global at my_search_kernel_with_a_long_name.cl:244 (127 reports): " +
            race.first.source,
        "  built with \"-cl-std=CL1.2 -Werror -cl-opt-disable\" for the simulator instead, which could not run " +
            c.run.simulatorBuildReason,
        "  hint: " + c.run.hints[0].text,
        "  run it alone: " + c.run.rerunCommand};
    return c;
}

RunCase notSimulated() {
    RunCase c{"a kernel no build of the simulator runs", runOf("simulated-launch", Verdict::fail), {}};
    // With no simulator build able to run the kernel, the heading carries only that reason and
    // none of the tally's clauses.
    c.run.notSimulated = "\"-cl-std=CL2.0 -Werror -cl-opt-disable\": cannot create the kernel: Undefined external "
                         "function: helper; \"-cl-std=CL1.2 -Werror -cl-opt-disable\": the same";
    c.entries = {"FAIL Search on device 0, simulated-launch: not simulated: " + c.run.notSimulated};
    return c;
}

class SearchRunLines : public ::testing::TestWithParam<RunCase> {};

// A run's line and every line under it fit the terminal, going on indented,
// but the command that repeats it, which a shell takes whole.
TEST_P(SearchRunLines, FitTheTerminalWithTheirWordsWhole) {
    const RunCase& c = GetParam();
    const std::string text = searchRunLines(c.run);
    expectWithinTheTerminal(text);
    EXPECT_EQ(testproc::unwrappedLines(text), c.entries) << text;
    const Hint hint{HintKind::offset16Bits, "fails only where the page count is not a power of two: the page index "
                                            "masked with pages - 1 instead of taken modulo the page count?"};
    // The late hint is its own line, named by kernel, device and scenario, and must wrap within
    // the terminal like the run's lines.
    const std::string late = searchLateHintLine(c.run, hint);
    expectWithinTheTerminal(late);
    EXPECT_EQ(testproc::unwrappedLines(late),
              std::vector<std::string>{"hint for Search on device 0, " + c.run.scenario.name + ": " + hint.text});
}

INSTANTIATE_TEST_SUITE_P(Runs, SearchRunLines, ::testing::Values(passingOnACpu(), failedWithEverything(), notSimulated()));

}  // namespace
}  // namespace kernelsweep
