// The lines and JSON a simulated run's findings get: a work-item's report, a
// whole work-group's (a barrier only some reached), a report of no known kind
// with its own words, one without a place, a race's two sides, and reports in
// the lines the tool put before the source, kept apart from the kernel's.

#include "kernelsweep/report/simulator_report.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "text_lines.h"

namespace kernelsweep {
namespace {

// The work-group is taken as 64 wide along x, so local is global % 64 and group is global / 64.
// For example, global 64 gives local 0 and group 1, as the race's read side expects.
FindingSide side(unsigned line, unsigned column, const std::string& source, std::uint64_t global,
                 const std::string& access) {
    FindingSide s;
    s.line = line;
    s.column = column;
    s.source = source;
    s.access = access;
    s.workItem.global = {global, 0, 0};
    s.workItem.local = {global % 64, 0, 0};
    s.workItem.group = {global / 64, 0, 0};
    return s;
}

// Every finding is placed in "my.cl", so each expected line names that file.
Finding finding(const std::string& kind, const FindingSide& first, std::uint64_t count, const std::string& report) {
    Finding f;
    f.kind = kind;
    f.file = "my.cl";
    f.first = first;
    f.count = count;
    f.report = report;
    return f;
}

TEST(SimulatorReport, EachFindingIsALineWithItsPlaceAndFirstWorkItemOrGroup) {
    RunRecord record;
    record.findings.push_back(finding("invalid-write-local", side(172, 42, "staged[lid] = x;", 32, "write"), 1024,
                                      "Invalid write of size 4 at local memory address 0x1000000000800"));
    // The work-item comes from global 0, then its group is set to 2. With wholeGroup set, the line
    // says "first in work-group 2" and gives no work-item ids, and the JSON work_item keeps the
    // group alone.
    FindingSide group = side(8, 5, "barrier(CLK_LOCAL_MEM_FENCE);", 0, "");
    group.wholeGroup = true;
    group.workItem.group = {2, 0, 0};
    Finding divergence = finding("barrier-divergence", group, 1, "Work-group divergence detected (barrier)");
    // The detail is printed in parentheses right after the place.
    divergence.detail = "Only 22 out of 64 work-items executed barrier";
    record.findings.push_back(divergence);
    // A finding of kind "simulator-report" shows its own report in quotes after the place, where
    // known kinds show none.
    record.findings.push_back(finding("simulator-report", side(9, 3, "out[0] = v;", 5, "write"), 2,
                                      "Vector lane exceeds the register file (17)"));
    // A default FindingSide has no line, so the place reads "my.cl (no line named)". Its work-item
    // prints all zeros, and nothing follows the colon because there is no source.
    record.findings.push_back(
        finding("simulator-report", FindingSide{}, 1, "Work-item finished without waiting for events"));
    Finding race = finding("data-race-read-write-global", side(202, 17, "mine[w] = mix[w];", 0, "write"), 200,
                           "Read-write data race at global memory address 0x3000000000140");
    // With a second side the header joins both places with "and". Each side then gets its own
    // line: access, line, work-item and source.
    race.second = side(205, 38, "result[i] = mine[w];", 64, "read");
    record.findings.push_back(race);

    // The lines are compared as a whole list, so order and the indentation of continued lines both
    // count.
    const std::vector<std::string> lines = testproc::lines(simulatorLines(record));
    const std::vector<std::string> expected = {
        "  invalid-write-local my.cl:172:42, 1024 reports, first by work-item global 32 local 32 group 0: "
        "staged[lid] = x;",
        // Lines past the terminal's 120 columns continue indented.
        "  barrier-divergence my.cl:8:5 (Only 22 out of 64 work-items executed barrier), 1 report, first in "
        "work-group 2:",
        "      barrier(CLK_LOCAL_MEM_FENCE);",
        "  simulator-report my.cl:9:3 \"Vector lane exceeds the register file (17)\", 2 reports, first by work-item "
        "global 5 local",
        "      5 group 0: out[0] = v;",
        "  simulator-report my.cl (no line named) \"Work-item finished without waiting for events\", 1 report, first "
        "by work-item",
        "      global 0 local 0 group 0:",
        "  data-race-read-write-global my.cl:202:17 and my.cl:205:38, 200 reports, first between:",
        "    write at line 202 by work-item global 0 local 0 group 0: mine[w] = mix[w];",
        "    read at line 205 by work-item global 64 local 0 group 1: result[i] = mine[w];",
    };
    EXPECT_EQ(lines, expected);

    // The JSON of a whole-group finding holds only "group" under work_item, with no global or
    // local ids.
    const nlohmann::ordered_json group0 = findingJson(divergence);
    EXPECT_EQ(group0.at("work_item"), nlohmann::ordered_json({{"group", {2, 0, 0}}}));
    EXPECT_EQ(group0.at("detail"), "Only 22 out of 64 work-items executed barrier");
    // A report of no known kind keeps its words under "report" in the JSON as well.
    EXPECT_EQ(findingJson(record.findings[2]).at("report"), "Vector lane exceeds the register file (17)");
}

TEST(SimulatorReport, TheToolsOwnLinesAreApartFromTheKernels) {
    RunRecord record;
    record.findings.push_back(finding("invalid-write-global", side(1, 22, "out[gid + shift] = gid;", 4, "write"), 4,
                                      "Invalid write of size 4 at global memory address 0x1000000000020"));
    record.toolFindings.push_back(finding("barrier-divergence", side(7, 14, "barrier(CLK_LOCAL_MEM_FENCE);", 0, ""),
                                          1, "Work-group divergence detected (barrier)"));
    const std::vector<std::string> lines = testproc::lines(simulatorLines(record));
    ASSERT_EQ(lines.size(), 3u);
    // rfind with a start of 0 returns 0 only when the line begins with the given text, so this
    // checks a prefix.
    EXPECT_EQ(lines[0].rfind("  invalid-write-global my.cl:1:22,", 0), 0u) << lines[0];
    // Tool findings come after the kernel's, under this heading, and are indented by two more
    // spaces (four against two).
    EXPECT_EQ(lines[1], "  in the lines the tool put before my.cl (not the kernel's own code; line numbers count "
                        "those lines):");
    EXPECT_EQ(lines[2].rfind("    barrier-divergence my.cl:7:14, 1 report", 0), 0u) << lines[2];

    // The document starts with a runs array holding one empty object for the record to fill.
    // Kernel findings and tool findings end up in separate arrays.
    nlohmann::ordered_json document = {{"runs", nlohmann::ordered_json::array({nlohmann::ordered_json::object()})}};
    addSimulatorRunFields(document, {record});
    const nlohmann::ordered_json& run = document.at("runs").at(0);
    ASSERT_EQ(run.at("findings").size(), 1u);
    ASSERT_EQ(run.at("tool_findings").size(), 1u);
    EXPECT_EQ(run.at("tool_findings").at(0).at("kind"), "barrier-divergence");
}

}  // namespace
}  // namespace kernelsweep
