/*
 * Merges the documents that were read into a FleetReport, walking them in the order given. Each
 * document joins the group keyed by its kind, its source (hash, or name when there is no hash),
 * its build options and its kernel list. Each card's runs are summarised, and placeCard keeps one
 * summary per card key within a group. After every document is placed, each group's cards are
 * sorted and fillCells builds the per-scenario cells that the reporters read. Card counts,
 * failures and the exit status are derived from the groups and the left-out list.
 */
#include "kernelsweep/fleet/fleet_merge.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "kernelsweep/exit_status.h"
#include "kernelsweep/format/rate_text.h"
#include "kernelsweep/report/search_lines.h"

namespace kernelsweep {
namespace {

std::string groupKey(const SweepDocument& document) {
    // The parts are joined by newlines, and the hash:/name: prefix keeps a source name from ever
    // matching a hash. Kernel order counts: a document listing kernels a, b and one listing b, a
    // form two groups.
    std::string key = document.kind + '\n';
    key += document.sourceHash.empty() ? "name:" + document.sourceName : "hash:" + document.sourceHash;
    key += '\n' + document.buildOptions;
    for (const std::string& kernel : document.kernels)
        key += '\n' + kernel;
    return key;
}

// Takes a copy, so sorting leaves the caller's list alone. For example, {3, 1, 2} gives 2, and {4,
// 1, 3, 2} gives (2 + 3) / 2 = 2.5; no rates gives nullopt.
std::optional<double> median(std::vector<double> values) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

CardSummary summarise(const FleetCard& card, const SweepDocument& document) {
    CardSummary summary;
    summary.identity = card.identity;
    summary.key = cardKey(card.identity);
    summary.verdict = card.verdict;
    summary.documentPath = document.path;
    summary.time = document.time;
    summary.epochSeconds = document.epochSeconds;
    summary.placement = document.placement;
    summary.runList = card.runs;
    std::vector<double> rates;
    // failed() adds 0 or 1 per run. Runs without a rate still count toward the totals but stay out
    // of the median.
    for (const FleetRun& run : card.runs) {
        ++summary.runs;
        summary.itemsChecked += run.checked;
        summary.failedItems += run.failedItems;
        summary.failedRuns += run.failed();
        if (run.rate) rates.push_back(*run.rate);
    }
    summary.medianRate = median(rates);
    return summary;
}

// Where each card of the group stands; the later document wins, and on a tie the one given later.
void placeCard(FleetGroup& group, std::map<std::string, std::size_t>& byKey, CardSummary summary,
               std::vector<std::string>& notes) {
    const auto found = byKey.find(summary.key);
    if (found == byKey.end()) {
        byKey.emplace(summary.key, group.cards.size());
        group.cards.push_back(std::move(summary));
        return;
    }
    CardSummary& held = group.cards[found->second];
    // With >=, equal times favour the incoming summary, which, given the document order, is the
    // one named later. The note still calls the dropped one "earlier".
    const bool newer = summary.epochSeconds >= held.epochSeconds;
    const CardSummary& kept = newer ? summary : held;
    const CardSummary& dropped = newer ? held : summary;
    notes.push_back("card " + cardLabel(kept.identity) + " seen twice: kept " + kept.documentPath + " (" + kept.time +
                    "), left out the earlier " + dropped.documentPath + " (" + dropped.time + ")");
    // The held slot is overwritten in place, so the index stored in byKey stays valid. When the
    // incoming card is older, it is simply discarded.
    if (newer) held = std::move(summary);
}

void fillCells(FleetGroup& group) {
    // Scenarios are ordered by first appearance while walking the cards in their sorted order, so
    // this must run after the sort to give the stated order.
    for (CardSummary& card : group.cards) {
        for (const FleetRun& run : card.runList)
            if (std::find(group.scenarios.begin(), group.scenarios.end(), run.scenario) == group.scenarios.end())
                group.scenarios.push_back(run.scenario);
    }
    for (CardSummary& card : group.cards) {
        card.cells.assign(group.scenarios.size(), ScenarioCell{});
        for (const FleetRun& run : card.runList) {
            // The first pass added every run's scenario, so find always lands inside the list and
            // at is a valid index into cells.
            const std::size_t at =
                std::find(group.scenarios.begin(), group.scenarios.end(), run.scenario) - group.scenarios.begin();
            ScenarioCell& cell = card.cells[at];
            ++cell.runs;
            cell.failedRuns += run.failed();
            cell.failedItems += run.failedItems;
        }
    }
}

}  // namespace

const FleetUnits& fleetUnits(const std::string& kind) {
    // Function-local statics are built once and returned by reference, so callers may keep the
    // reference. Any kind other than "search" gets the item units.
    static const FleetUnits items{"items",
                                  "item",
                                  "items failed",
                                  [](double perSecond) { return siText(perSecond, "items/s"); },
                                  "items_checked",
                                  "failed_items",
                                  "median_items_per_second"};
    static const FleetUnits search{"nonces",
                                   "solution",
                                   "solutions missed or false",
                                   [](double perSecond) { return hashRateText(perSecond, 0, false); },
                                   "nonces_verified",
                                   "wrong_solutions",
                                   "median_hashes_per_second"};
    return kind == "search" ? search : items;
}

unsigned FleetReport::cards() const {
    unsigned total = 0;
    for (const FleetGroup& group : groups)
        total += static_cast<unsigned>(group.cards.size());
    return total;
}

unsigned FleetReport::failedCards() const {
    unsigned failed = 0;
    for (const FleetGroup& group : groups)
        for (const CardSummary& card : group.cards)
            failed += !card.passed();
    return failed;
}

FleetReport mergeFleet(std::vector<SweepDocument> documents, std::vector<LeftOut> leftOut) {
    FleetReport report;
    report.leftOut = std::move(leftOut);
    std::map<std::string, std::size_t> groupOf;
    // cardsOf runs parallel to report.groups: the index stored in groupOf selects both the group
    // and its map from card key to position.
    std::vector<std::map<std::string, std::size_t>> cardsOf;
    unsigned withoutVersion = 0;
    for (const SweepDocument& document : documents) {
        const std::string key = groupKey(document);
        auto found = groupOf.find(key);
        if (found == groupOf.end()) {
            found = groupOf.emplace(key, report.groups.size()).first;
            FleetGroup group;
            group.kind = document.kind;
            group.sourceHash = document.sourceHash;
            group.sourceName = document.sourceName;
            group.kernels = document.kernels;
            group.buildOptions = document.buildOptions;
            report.groups.push_back(std::move(group));
            cardsOf.emplace_back();
        }
        FleetGroup& group = report.groups[found->second];
        group.documents.push_back(document.path);
        for (const FleetCard& card : document.cards)
            placeCard(group, cardsOf[found->second], summarise(card, document), report.notes);
        // Counts the documents whose formatVersion tests false, so the note below is added once
        // for all of them.
        withoutVersion += !document.formatVersion;
        ++report.documentsMerged;
    }
    if (withoutVersion)
        report.notes.push_back(std::to_string(withoutVersion) + " document" + (withoutVersion == 1 ? "" : "s") +
                               " from before the format version: no source hash, so grouped by the source's file "
                               "name, and no card identity beyond host, platform and device index");
    for (FleetGroup& group : report.groups) {
        // Cards sort by host, then PCI address, then device index, with the key as the final
        // tie-break. Within a host, cards with an empty PCI address sort first.
        std::sort(group.cards.begin(), group.cards.end(), [](const CardSummary& a, const CardSummary& b) {
            return std::make_tuple(a.identity.host, a.identity.pciAddress, a.identity.deviceIndex, a.key) <
                   std::make_tuple(b.identity.host, b.identity.pciAddress, b.identity.deviceIndex, b.key);
        });
        fillCells(group);
    }
    return report;
}

int fleetExitStatus(const FleetReport& report) {
    // A left-out document outranks failures: if any document was left out, the status is 2 even
    // when cards also failed.
    if (!report.leftOut.empty()) return kExitUsage;
    return report.failedCards() ? kExitFail : kExitPass;
}

}  // namespace kernelsweep
