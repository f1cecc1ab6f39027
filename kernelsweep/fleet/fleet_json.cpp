/*
 * Builds the fleet report's JSON as ordered_json, so fields appear in the order they are inserted.
 * There is one object per group with its source, kernels, documents, scenarios and cards. Each
 * card carries its identity, verdict, totals, median rate and one cell per scenario of its group.
 * The left-out documents, notes and the fleet's verdict and counts follow the groups. The names of
 * the count fields come from fleetUnits for the group's kind, so item groups and search groups use
 * different keys.
 */
#include "kernelsweep/fleet/fleet_reports.h"

#include <nlohmann/json.hpp>

#include "kernelsweep/report/document_format.h"
#include "kernelsweep/report/document_identity.h"

namespace kernelsweep {
namespace {

using Json = nlohmann::ordered_json;

Json cardJson(const CardSummary& card, const std::vector<std::string>& scenarios, const FleetUnits& units) {
    const CardIdentity& id = card.identity;
    Json cells = Json::array();
    // Relies on card.cells holding one entry per group scenario, in the same order, as fillCells
    // sets them. The scenario name is repeated in each cell so that a cell reads on its own.
    for (std::size_t s = 0; s < scenarios.size(); ++s)
        cells.push_back(Json{{"scenario", scenarios[s]},
                             {"runs", card.cells[s].runs},
                             {"failed_runs", card.cells[s].failedRuns},
                             {units.failedKey, card.cells[s].failedItems}});
    // The median rate is null when none of the card's runs had a rate.
    return Json{{"key", card.key},
                {"host", id.host},
                {"pci_address", textOrNull(id.pciAddress)},
                {"name", id.name},
                {"vendor", id.vendor},
                {"driver_version", id.driverVersion},
                {"platform", id.platform},
                {"device_index", id.deviceIndex},
                {"assigned_gpu", textOrNull(id.assignedGpu)},
                {"identity_note", textOrNull(identityNote(id))},
                {"verdict", card.verdict},
                {"document", card.documentPath},
                {"time", card.time},
                {"slurm", slurmJson(card.placement.scheduler)},
                {"runs", card.runs},
                {"failed_runs", card.failedRuns},
                {units.checkedKey, card.itemsChecked},
                {units.failedKey, card.failedItems},
                {units.rateKey, card.medianRate ? Json(*card.medianRate) : Json(nullptr)},
                {"scenarios", cells}};
}

}  // namespace

nlohmann::ordered_json fleetJson(const FleetReport& report) {
    Json groups = Json::array();
    for (const FleetGroup& group : report.groups) {
        Json cards = Json::array();
        for (const CardSummary& card : group.cards)
            cards.push_back(cardJson(card, group.scenarios, fleetUnits(group.kind)));
        groups.push_back(Json{{"kind", group.kind},
                              {"source", group.sourceName},
                              {"source_keccak256", textOrNull(group.sourceHash)},
                              {"kernels", group.kernels},
                              {"build_options", group.buildOptions},
                              {"documents", group.documents},
                              {"scenarios", group.scenarios},
                              {"cards", cards}});
    }
    Json leftOut = Json::array();
    for (const LeftOut& left : report.leftOut)
        leftOut.push_back(Json{{"path", left.path}, {"reason", left.reason}});
    const unsigned failed = report.failedCards();
    // A report with zero cards is "no cards" even when documents were left out. Otherwise one
    // failed card of ten gives "fail" with failed_cards 1. A left-out document does not change
    // this verdict; it shows only in left_out and in the exit status.
    return Json{{"verdict", report.cards() == 0 ? "no cards" : failed ? "fail" : "pass"},
                {"fleet_format_version", kSweepFormatVersion},
                {"documents_merged", report.documentsMerged},
                {"cards", report.cards()},
                {"failed_cards", failed},
                {"groups", groups},
                {"left_out", leftOut},
                {"notes", report.notes}};
}

}  // namespace kernelsweep
