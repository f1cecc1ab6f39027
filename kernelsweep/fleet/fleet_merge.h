#pragma once
// Sweep documents put together into one fleet: documents of the same kind
// (dataset items or search), source (by its hash), kernels and build options
// form a group, others are kept apart; within a group each card keeps its latest document, and its runs
// are summed up once here for every reporter and the history.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kernelsweep/fleet/sweep_document.h"

namespace kernelsweep {

// One card's runs over one scenario (all its kernels and passes).
struct ScenarioCell {
    unsigned runs = 0;
    unsigned failedRuns = 0;
    std::uint64_t failedItems = 0;
};

struct CardSummary {
    CardIdentity identity;
    std::string key;          // cardKey(identity)
    std::string verdict;      // "pass", "fail", "interrupted", "not simulated", "error"
    std::string documentPath;  // the document the card's runs come from
    std::string time;         // when that sweep ended
    std::int64_t epochSeconds = 0;
    RunPlacement placement;
    std::uint64_t itemsChecked = 0;
    unsigned runs = 0;
    unsigned failedRuns = 0;
    std::uint64_t failedItems = 0;
    std::optional<double> medianRate;  // over its runs that have a rate
    std::vector<ScenarioCell> cells;   // one per FleetGroup::scenarios, in that order
    std::vector<FleetRun> runList;     // the runs themselves, for the history
    bool passed() const { return verdict == "pass"; }
};

struct FleetGroup {
    std::string kind = "items";  // the documents' kind: dataset items or search runs are never mixed
    std::string sourceHash;  // empty: the documents predate the hash, grouped by source name instead
    std::string sourceName;
    std::vector<std::string> kernels;
    std::string buildOptions;
    std::vector<std::string> documents;  // paths, in the order given
    std::vector<std::string> scenarios;  // in the order first met
    std::vector<CardSummary> cards;      // by host, then PCI address or device index
};

// What a group's figures count, in the reports' words: items checked,
// items failed and items per second; for a search, nonces verified,
// solutions missed or false and hashes per second.
struct FleetUnits {
    const char* checked;     // the column's heading: "items", "nonces"
    const char* failure;     // one failure: "item", "solution"
    const char* failedPhrase;  // after a count of them: "items failed", "solutions missed or false"
    std::string (*rateText)(double perSecond);  // "1.00 k items/s", "2.05 MH/s"
    const char* checkedKey;  // the fleet JSON's fields
    const char* failedKey;
    const char* rateKey;
};
const FleetUnits& fleetUnits(const std::string& kind);

struct LeftOut {
    std::string path;
    std::string reason;
};

struct FleetReport {
    std::vector<FleetGroup> groups;
    std::vector<LeftOut> leftOut;     // documents that could not be read
    std::vector<std::string> notes;   // cards seen twice, documents from before the format version
    unsigned documentsMerged = 0;
    unsigned cards() const;
    unsigned failedCards() const;  // cards whose verdict is not pass
};

// Merges the documents read; leftOut lists those that could not be.
FleetReport mergeFleet(std::vector<SweepDocument> documents, std::vector<LeftOut> leftOut);

// 0 when every card passed, 1 when any did not, 2 when a document was left out.
int fleetExitStatus(const FleetReport& report);

}  // namespace kernelsweep
