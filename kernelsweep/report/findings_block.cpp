/*
 * Builds the page's table of simulator findings grouped by source line. findingsByLineBlock walks
 * every run record's findings and adds each side with a known line to a LineFindings keyed by file
 * and line. It then renders one escaped table row per line, in file-then-line order.
 */
#include "kernelsweep/report/findings_block.h"

#include <map>
#include <set>
#include <utility>

#include "kernelsweep/report/svg_charts.h"

namespace kernelsweep {
namespace {

// One source line and what the simulator found there.
struct LineFindings {
    std::string source;                 // the line's text, trimmed
    std::set<std::string> kinds;        // finding kinds, sorted
    std::set<std::string> runs;         // "kernel on scenario", in the order of their names
    std::uint64_t reports = 0;          // reports of every finding at the line
    bool lowerBound = false;            // a run hit the simulator's report limit
};

}  // namespace

std::string findingsByLineBlock(const SweepResult& result) {
    // Only a simulated sweep gets the block at all.
    if (!result.setting.simulated) return "";
    std::map<std::pair<std::string, unsigned>, LineFindings> lines;  // by file, then line
    for (const RunRecord& record : result.records) {
        const PlannedRun& run = result.plan.runs.at(record.run);
        const std::string where = run.kernel + " on " + result.plan.scenarios.at(run.scenario).name;
        for (const Finding& finding : record.findings) {
            for (const FindingSide* side : {&finding.first, finding.second ? &*finding.second : nullptr}) {
                if (side == nullptr || side->line == 0) continue;
                LineFindings& at = lines[{finding.file, side->line}];
                // The last side seen at a line supplies its text.
                at.source = side->source;
                at.kinds.insert(finding.kind);
                at.runs.insert(where);
                at.reports += finding.count;
                // Sticky: once any run hit the limit, the line's count reads as a lower bound, for
                // example "12 or more".
                at.lowerBound = at.lowerBound || record.reportLimitReached;
            }
        }
    }
    std::string html = "<h2>Findings by source line</h2>\n";
    // The heading stays even when nothing was found, followed by a sentence instead of the table.
    if (lines.empty()) return html + "<p class=\"findings\">The simulator reported nothing in the kernels' lines.</p>\n";
    html += "<table class=\"findings\">\n<tr><th>line</th><th>source</th><th>findings</th><th>reports</th>"
            "<th>runs</th></tr>\n";
    for (const auto& [place, at] : lines) {
        std::string kinds, runs;
        for (const std::string& kind : at.kinds)
            kinds += (kinds.empty() ? "" : ", ") + kind;
        for (const std::string& where : at.runs)
            runs += (runs.empty() ? "" : "; ") + where;
        html += "<tr data-line=\"" + std::to_string(place.second) + "\"><td>" + escapeMarkup(place.first) + ":" +
                std::to_string(place.second) + "</td><td><code>" + escapeMarkup(at.source) + "</code></td><td>" +
                escapeMarkup(kinds) + "</td><td>" + std::to_string(at.reports) + (at.lowerBound ? " or more" : "") +
                "</td><td>" + escapeMarkup(runs) + "</td></tr>\n";
    }
    return html + "</table>\n";
}

}  // namespace kernelsweep
