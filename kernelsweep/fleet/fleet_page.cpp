/*
 * Renders the fleet report as one self-contained HTML page. The page holds a heading with the
 * fleet's verdict, a list of the failing cards, a colour legend, one table per group and a closing
 * notes section. Each table has a row per card and a coloured cell per scenario. Text that comes
 * from documents goes through escapeMarkup before it enters markup or attributes. Cell colours use
 * the same constants as the SVG charts, and the unit words come from fleetUnits for each group's
 * kind.
 */
#include "kernelsweep/fleet/fleet_reports.h"
#include "kernelsweep/format/rate_text.h"
#include "kernelsweep/report/svg_charts.h"

namespace kernelsweep {
namespace {

constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:1.5em;color:#000;background:#fff}"
    "h1.pass{color:#0072B2}h1.fail,h1.nocards{color:#A65E00}"
    "table.fleet{border-collapse:collapse;font-size:.85em}"
    "table.fleet td,table.fleet th{padding:1px 6px;text-align:left;white-space:nowrap}"
    "table.fleet th.scenario{writing-mode:vertical-rl;vertical-align:bottom}"
    "table.fleet td.cell{width:1.6em;min-width:1.6em;border:1px solid #fff}"
    "tr.card:not(.pass) td.verdict{font-weight:bold;color:#A65E00}"
    ".swatch{display:inline-block;width:1em;height:1em;border:1px solid #000;vertical-align:middle;margin:0 .3em}";

// A cell with no runs is "none". Any failed run or failed item makes it "fail": for example, 3
// runs with 0 failed runs but 2 failed items. Otherwise it is "pass". The title carries the exact
// counts as a tooltip.
std::string cellHtml(const ScenarioCell& cell, const std::string& scenario, const FleetUnits& units) {
    const bool failed = cell.failedRuns != 0 || cell.failedItems != 0;
    const char* colour = cell.runs == 0 ? kColourUnchecked : failed ? kColourWrong : kColourRight;
    const char* state = cell.runs == 0 ? "none" : failed ? "fail" : "pass";
    const std::string title = scenario + ": " + std::to_string(cell.runs) + " runs, " +
                              std::to_string(cell.failedRuns) + " failed, " + std::to_string(cell.failedItems) + " " +
                              units.failedPhrase;
    return "<td class=\"cell " + std::string(state) + "\" style=\"background:" + colour + "\" title=\"" +
           escapeMarkup(title) + "\"></td>";
}

std::string cardRow(const CardSummary& card, const std::vector<std::string>& scenarios, const FleetUnits& units) {
    const CardIdentity& id = card.identity;
    // The PCI column shows the address when one is known. Without one it shows, for example,
    // "device 2 (GPU 1)", or just "device 2" when no GPU was assigned.
    const std::string where =
        id.pciAddress.empty() ? "device " + std::to_string(id.deviceIndex) +
                                    (id.assignedGpu.empty() ? "" : " (GPU " + id.assignedGpu + ")")
                              : id.pciAddress;
    std::string row = "<tr class=\"card " + std::string(card.passed() ? "pass" : "fail") + "\" data-card=\"" +
                      escapeMarkup(card.key) + "\" title=\"" + escapeMarkup(card.documentPath + ", " + card.time) +
                      "\">";
    // Column texts in the header's order. A cell whose text equals the verdict word gets the
    // verdict class, which the style makes bold and orange on rows that are not pass.
    for (const std::string& text :
         {id.host, where, id.name, verdictWord(card.verdict), std::to_string(card.itemsChecked),
          card.failedRuns == 0 && card.failedItems == 0
              ? std::string("0")
              : std::to_string(card.failedRuns) + " runs, " + std::to_string(card.failedItems) + " " + units.failure +
                    "s",
          card.medianRate ? units.rateText(*card.medianRate) : std::string("-")})
        row += "<td" + std::string(text == verdictWord(card.verdict) ? " class=\"verdict\"" : "") + ">" +
               escapeMarkup(text) + "</td>";
    // Relies on cells matching the group's scenarios one for one, so the coloured cells line up
    // under the rotated scenario headings.
    for (std::size_t s = 0; s < scenarios.size(); ++s)
        row += cellHtml(card.cells[s], scenarios[s], units);
    return row + "</tr>\n";
}

std::string groupSection(const FleetGroup& group, std::size_t number) {
    // Group numbers start at 1 in report order. The kernels are joined with ", ", and the
    // paragraph notes whether the group is keyed by a source hash or only by the source's name.
    std::string html = "<section class=\"group\"><h2>Group " + std::to_string(number) + ": " +
                       escapeMarkup(group.sourceName) + "</h2>\n<p>" +
                       (group.kind == "search" ? "Search kernels " : "Kernels ") + escapeMarkup([&] {
                           std::string k;
                           for (const std::string& kernel : group.kernels)
                               k += (k.empty() ? "" : ", ") + kernel;
                           return k;
                       }()) +
                       ", build options <code>" + escapeMarkup(group.buildOptions) + "</code>" +
                       (group.sourceHash.empty() ? ", no source hash (documents from before it)"
                                                 : ", source Keccak-256 <code>" + group.sourceHash + "</code>") +
                       ", " + std::to_string(group.documents.size()) + " documents.</p>\n";
    const FleetUnits& units = fleetUnits(group.kind);
    // The counted column's heading follows the group's kind, "items" or "nonces". The fixed
    // headings match the order of the texts in cardRow.
    html += "<table class=\"fleet\"><thead><tr><th>host</th><th>PCI</th><th>name</th><th>verdict</th><th>" +
            std::string(units.checked) + "</th><th>failures</th><th>median rate</th>";
    for (const std::string& scenario : group.scenarios)
        html += "<th class=\"scenario\">" + escapeMarkup(scenario) + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    for (const CardSummary& card : group.cards)
        html += cardRow(card, group.scenarios, units);
    return html + "</tbody></table></section>\n";
}

}  // namespace

std::string fleetPage(const FleetReport& report) {
    const unsigned failed = report.failedCards();
    // The class "nocards" matches the style's h1.nocards rule, so a page with no cards is coloured
    // like a failure.
    const std::string verdict = report.cards() == 0 ? "nocards" : failed ? "fail" : "pass";
    // Two failures among ten cards give "FAIL: 2 of 10 cards failed". No failures give "PASS: 10
    // cards passed".
    const std::string heading = report.cards() == 0 ? "No cards"
                                : failed ? "FAIL: " + std::to_string(failed) + " of " +
                                               std::to_string(report.cards()) + " cards failed"
                                         : "PASS: " + std::to_string(report.cards()) + " cards passed";
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>kernelsweep fleet: " +
                       escapeMarkup(heading) + "</title><style>" + kStyle + "</style></head><body>\n";
    html += "<h1 class=\"" + verdict + "\">" + escapeMarkup(heading) + "</h1>\n";
    // Failing cards are listed in group order, then in each group's sorted card order. Each
    // carries its key in data-card, like its table row.
    if (failed) {
        html += "<ul class=\"failing\">";
        for (const FleetGroup& group : report.groups)
            for (const CardSummary& card : group.cards)
                if (!card.passed())
                    html += "<li data-card=\"" + escapeMarkup(card.key) + "\">" +
                            escapeMarkup(cardLabel(card.identity) + " \"" + card.identity.name + "\": " +
                                         verdictWord(card.verdict)) +
                            "</li>";
        html += "</ul>\n";
    }
    html += "<p class=\"legend\">Each cell is one card's runs over one scenario:"
            " <span class=\"swatch\" style=\"background:" + std::string(kColourRight) + "\"></span>every run passed"
            " <span class=\"swatch\" style=\"background:" + std::string(kColourWrong) + "\"></span>a run failed"
            " <span class=\"swatch\" style=\"background:" + std::string(kColourUnchecked) + "\"></span>not run</p>\n";
    for (std::size_t g = 0; g < report.groups.size(); ++g)
        html += groupSection(report.groups[g], g + 1);
    // The notes section appears only when some document was left out or merging produced notes.
    // Left-out entries come before the other notes.
    if (!report.leftOut.empty() || !report.notes.empty()) {
        html += "<section class=\"notes\"><h2>Notes</h2><ul>";
        for (const LeftOut& left : report.leftOut)
            html += "<li class=\"left-out\">left out: " + escapeMarkup(left.path + ": " + left.reason) + "</li>";
        for (const std::string& note : report.notes)
            html += "<li>" + escapeMarkup(note) + "</li>";
        html += "</ul></section>\n";
    }
    return html + "</body></html>\n";
}

}  // namespace kernelsweep
