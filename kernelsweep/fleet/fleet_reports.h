#pragma once
// The fleet report in its three forms. Each only formats a FleetReport: the
// counts, verdicts and medians are made once by mergeFleet.

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kernelsweep/fleet/fleet_merge.h"

namespace kernelsweep {

// One heading per group, one line per card (host, PCI address, name, verdict,
// items checked, failures, median rate), the notes, then the fleet's verdict.
std::string fleetText(const FleetReport& report);

nlohmann::ordered_json fleetJson(const FleetReport& report);

// A page of its own (no script, no network): per group the table of cards
// and the grid of cards by scenarios, each cell coloured by its failures,
// failing cards listed first above it.
std::string fleetPage(const FleetReport& report);

// "PASS", "FAIL", ... for a card's verdict word.
std::string verdictWord(const std::string& verdict);

}  // namespace kernelsweep
