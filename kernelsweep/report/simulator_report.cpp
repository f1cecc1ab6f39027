/*
 * Turns the simulator's findings on a run into report lines and JSON fields. simulatorLines writes
 * the rebuild reason, then each finding in the kernel's own code, then, under a heading, each
 * finding in the lines the tool put before the kernel. findingLines builds each finding's text
 * from placeText, whoText and idText. findingJson and workItemJson give the same findings as JSON,
 * and addSimulatorRunFields adds them to the runs already in a document, pairing records and runs
 * by index.
 */
#include "kernelsweep/report/simulator_report.h"

#include <nlohmann/json.hpp>

#include "kernelsweep/format/wrapped_line.h"

namespace kernelsweep {
namespace {

// E.g. "global 32 local 32 group 0"; each id goes through idText.
std::string workItemText(const WorkItemIds& item) {
    return "global " + idText(item.global) + " local " + idText(item.local) + " group " + idText(item.group);
}

// "by work-item global 32 local 32 group 0", or for a report on a whole
// work-group "in work-group 0".
std::string whoText(const FindingSide& side) {
    return side.wholeGroup ? "in work-group " + idText(side.workItem.group)
                           : "by work-item " + workItemText(side.workItem);
}

std::string placeText(const Finding& finding, const FindingSide& side) {
    // A line of 0 means the simulator named no line, so no line or column is printed.
    if (side.line == 0) return finding.file + " (no line named)";
    return finding.file + ":" + std::to_string(side.line) + ":" + std::to_string(side.column);
}

nlohmann::ordered_json workItemJson(const FindingSide& side) {
    // A report on a whole work-group carries only its group, with no global or local id.
    if (side.wholeGroup) return {{"group", side.workItem.group}};
    return {{"global", side.workItem.global}, {"local", side.workItem.local}, {"group", side.workItem.group}};
}

// A finding's lines, each after indent: its kind, place, reports and first
// work-item and source line; for a race both sides.
std::string findingLines(const Finding& finding, bool limitReached, const std::string& indent) {
    // E.g. count 3 gives "3 reports", or "3 or more reports" when the simulator's report limit was
    // reached.
    const std::string reports = std::to_string(finding.count) + (limitReached ? " or more" : "") +
                                (finding.count == 1 ? " report" : " reports");
    // A report of no known kind carries its own words; a work-group report its count of work-items.
    const std::string said = finding.kind == kSimulatorReport ? " \"" + finding.report + "\""
                             : finding.detail.empty()         ? ""
                                                              : " (" + finding.detail + ")";
    // Each line wrapped to the terminal, the quoted source line too: a long one continues indented.
    const std::string more = indent + "    ";
    // A finding with no second side fits on one line; a race gets a header line, then one line per
    // side, indented two more spaces.
    if (!finding.second)
        return wrappedLine(finding.kind + " " + placeText(finding, finding.first) + said + ", " + reports + ", first " +
                               whoText(finding.first) + ": " + finding.first.source,
                           indent, more);
    std::string lines = wrappedLine(finding.kind + " " + placeText(finding, finding.first) + " and " +
                                        placeText(finding, *finding.second) + said + ", " + reports + ", first between:",
                                    indent, more);
    // A side with no access kind is shown with the word "access".
    for (const FindingSide* side : {&finding.first, &*finding.second})
        lines += wrappedLine((side->access.empty() ? std::string("access") : side->access) + " at line " +
                                 std::to_string(side->line) + " " + whoText(*side) + ": " + side->source,
                             indent + "  ", more + "  ");
    return lines;
}

}  // namespace

std::string idText(const std::array<std::uint64_t, 3>& ids) {
    // The id prints as a single number when its second and third dimensions are zero: {32,0,0}
    // gives "32", {32,1,0} gives "(32,1,0)".
    if (ids[1] == 0 && ids[2] == 0) return std::to_string(ids[0]);
    return "(" + std::to_string(ids[0]) + "," + std::to_string(ids[1]) + "," + std::to_string(ids[2]) + ")";
}

std::string simulatorLines(const RunRecord& record) {
    std::string lines;
    // The reason quotes the simulator and the other build's options: wrapped to the terminal, never cut.
    if (!record.rebuildReason.empty())
        lines += wrappedLine("built with \"" + record.buildOptionsUsed + "\" for the simulator instead, which could not run " +
                                 record.rebuildReason,
                             "  ", "    ");
    for (const Finding& finding : record.findings)
        lines += findingLines(finding, record.reportLimitReached, "  ");
    if (!record.toolFindings.empty()) {
        // The heading names the file of the first tool finding; the tool findings are then listed
        // under it, indented by four spaces.
        lines += "  in the lines the tool put before " + record.toolFindings.front().file +
                 " (not the kernel's own code; line numbers count those lines):\n";
        for (const Finding& finding : record.toolFindings)
            lines += findingLines(finding, record.reportLimitReached, "    ");
    }
    return lines;
}

nlohmann::ordered_json findingJson(const Finding& finding) {
    nlohmann::ordered_json json = {
        {"kind", finding.kind},           {"file", finding.file},
        {"line", finding.first.line},     {"column", finding.first.column},
        {"source", finding.first.source}, {"access", finding.first.access},
        {"count", finding.count},         {"work_item", workItemJson(finding.first)},
        {"report", finding.report},       {"detail", finding.detail},
    };
    if (finding.second) {
        json["second"] = {
            {"line", finding.second->line},
            {"column", finding.second->column},
            {"source", finding.second->source},
            {"access", finding.second->access},
            {"work_item", workItemJson(*finding.second)},
        };
    }
    return json;
}

void addSimulatorRunFields(nlohmann::ordered_json& document, const std::vector<RunRecord>& records) {
    // With no "runs" key, operator[] inserts a null, whose size is 0, so no fields are added.
    nlohmann::ordered_json& runs = document["runs"];
    // Stops at the shorter of the two lists, so records without a run, or runs without a record,
    // are left untouched.
    for (std::size_t i = 0; i < records.size() && i < runs.size(); ++i) {
        const RunRecord& record = records[i];
        nlohmann::ordered_json findings = nlohmann::ordered_json::array();
        for (const Finding& finding : record.findings)
            findings.push_back(findingJson(finding));
        runs[i]["findings"] = findings;
        nlohmann::ordered_json toolFindings = nlohmann::ordered_json::array();
        for (const Finding& finding : record.toolFindings)
            toolFindings.push_back(findingJson(finding));
        runs[i]["tool_findings"] = toolFindings;
        runs[i]["uninitialized_checks"] = record.uninitializedChecks;
        runs[i]["uninitialized_reports_ignored"] = record.uninitializedIgnored;
        runs[i]["findings_capped"] = record.reportLimitReached;
        // Null rather than an empty string when the user's own build options were used.
        runs[i]["simulator_build_options"] = record.buildOptionsUsed.empty()
                                                 ? nlohmann::ordered_json(nullptr)
                                                 : nlohmann::ordered_json(record.buildOptionsUsed);
        runs[i]["simulator_build_reason"] = record.rebuildReason.empty() ? nlohmann::ordered_json(nullptr)
                                                                         : nlohmann::ordered_json(record.rebuildReason);
        runs[i]["not_simulated"] =
            record.notSimulated.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(record.notSimulated);
    }
}

}  // namespace kernelsweep
