#include "kernelsweep/report/simulator_report.h"

namespace kernelsweep {
namespace {

std::string workItemText(const WorkItemIds& item) {
    return "global " + idText(item.global) + " local " + idText(item.local) + " group " + idText(item.group);
}

std::string placeText(const Finding& finding, const FindingSide& side) {
    return finding.file + ":" + std::to_string(side.line) + ":" + std::to_string(side.column);
}

nlohmann::ordered_json workItemJson(const WorkItemIds& item) {
    return {{"global", item.global}, {"local", item.local}, {"group", item.group}};
}

}  // namespace

std::string idText(const std::array<std::uint64_t, 3>& ids) {
    if (ids[1] == 0 && ids[2] == 0) return std::to_string(ids[0]);
    return "(" + std::to_string(ids[0]) + "," + std::to_string(ids[1]) + "," + std::to_string(ids[2]) + ")";
}

std::string simulatorLines(const RunRecord& record) {
    std::string lines;
    if (!record.buildOptionsUsed.empty())
        lines += "  built with \"" + record.buildOptionsUsed + "\" for the simulator instead of the options given" +
                 (record.rebuildReason.empty() ? "" : ", which it could not run: " + record.rebuildReason) + "\n";
    for (const Finding& finding : record.findings) {
        const std::string reports = std::to_string(finding.count) + (record.reportLimitReached ? " or more" : "") +
                                    (finding.count == 1 ? " report" : " reports");
        if (!finding.second) {
            lines += "  " + finding.kind + " " + placeText(finding, finding.first) + ", " + reports +
                     ", first by work-item " + workItemText(finding.first.workItem) + ": " + finding.first.source +
                     "\n";
            continue;
        }
        lines += "  " + finding.kind + " " + placeText(finding, finding.first) + " and " +
                 placeText(finding, *finding.second) + ", " + reports + ", first between:\n";
        for (const FindingSide* side : {&finding.first, &*finding.second})
            lines += "    " + (side->access.empty() ? std::string("access") : side->access) + " at line " +
                     std::to_string(side->line) + " by work-item " + workItemText(side->workItem) + ": " +
                     side->source + "\n";
    }
    return lines;
}

nlohmann::ordered_json findingJson(const Finding& finding) {
    nlohmann::ordered_json json = {
        {"kind", finding.kind},           {"file", finding.file},
        {"line", finding.first.line},     {"column", finding.first.column},
        {"source", finding.first.source}, {"access", finding.first.access},
        {"count", finding.count},         {"work_item", workItemJson(finding.first.workItem)},
    };
    if (finding.second) {
        json["second"] = {
            {"line", finding.second->line},
            {"column", finding.second->column},
            {"source", finding.second->source},
            {"access", finding.second->access},
            {"work_item", workItemJson(finding.second->workItem)},
        };
    }
    return json;
}

void addSimulatorFacts(nlohmann::ordered_json& document, const std::vector<RunRecord>& records) {
    nlohmann::ordered_json& runs = document["runs"];
    for (std::size_t i = 0; i < records.size() && i < runs.size(); ++i) {
        const RunRecord& record = records[i];
        nlohmann::ordered_json findings = nlohmann::ordered_json::array();
        for (const Finding& finding : record.findings)
            findings.push_back(findingJson(finding));
        runs[i]["findings"] = findings;
        runs[i]["findings_capped"] = record.reportLimitReached;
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
