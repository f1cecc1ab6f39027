/*
 * Turns rows of the run history into a listing per card. historyText walks rows that are already
 * grouped by card. It folds consecutive rows with the same time and kind into one SweepOfCard.
 * printCard then writes a heading with the card's first failing and last passing sweep, and one
 * line per sweep. Grouping rests only on row order: rows of one card split apart in the input are
 * printed as two cards.
 */
#include "kernelsweep/fleet/history_listing.h"

#include <algorithm>
#include <sstream>

#include "kernelsweep/fleet/fleet_reports.h"
#include "kernelsweep/format/rate_text.h"

namespace kernelsweep {
namespace {

// One card in one sweep: its rows folded.
struct SweepOfCard {
    std::string time;
    std::string kind;
    // Starts as "pass" and is only ever lowered by fold.
    std::string verdict = "pass";
    unsigned runs = 0, failedRuns = 0;
    // Sum of the failures of every folded row.
    std::uint64_t failures = 0;
    // Only rows that had a rate; their median is printed.
    std::vector<double> rates;
};

// A "fail" or "error" row makes the sweep "fail" and counts as a failed run. Any other verdict
// that is not a pass is taken only while the sweep still reads "pass", so the first such verdict
// wins, and a later failure still overrides it. Rows pass, skipped, error give "fail" with 1
// failed run of 3.
void fold(SweepOfCard& sweep, const HistoryRow& row) {
    ++sweep.runs;
    sweep.failures += row.failures;
    const bool failed = row.verdict == "fail" || row.verdict == "error";
    sweep.failedRuns += failed;
    if (failed)
        sweep.verdict = "fail";
    else if (row.verdict != "pass" && sweep.verdict == "pass")
        sweep.verdict = row.verdict;
    if (row.hasRate) sweep.rates.push_back(row.rate);
}

// rates is taken by value, so sorting leaves the sweep's vector untouched. An even count averages
// the two middle values: {1, 4, 2, 8} sorts to {1, 2, 4, 8} and gives 3.
std::string medianText(std::vector<double> rates, const FleetUnits& units) {
    if (rates.empty()) return "-";
    std::sort(rates.begin(), rates.end());
    const std::size_t middle = rates.size() / 2;
    return units.rateText(rates.size() % 2 ? rates[middle] : (rates[middle - 1] + rates[middle]) / 2);
}

void printCard(std::ostringstream& out, const HistoryRow& first, const std::vector<SweepOfCard>& sweeps) {
    // With sweeps in time order, firstFailure keeps the earliest failing sweep and lastPass is
    // overwritten until it holds the latest passing one.
    std::string firstFailure, lastPass;
    for (const SweepOfCard& sweep : sweeps) {
        if (sweep.verdict == "fail" && firstFailure.empty()) firstFailure = sweep.time;
        if (sweep.verdict == "pass") lastPass = sweep.time;
    }
    // Name, vendor and driver come from the card's first row only.
    out << "card " << first.card << " \"" << first.name << "\"";
    if (!first.vendor.empty()) out << ", " << first.vendor;
    if (!first.driverVersion.empty()) out << ", driver " << first.driverVersion;
    out << ": " << sweeps.size() << (sweeps.size() == 1 ? " sweep" : " sweeps") << ", first failure "
        << (firstFailure.empty() ? "none" : firstFailure) << ", last pass " << (lastPass.empty() ? "none" : lastPass)
        << "\n";
    for (const SweepOfCard& sweep : sweeps) {
        // Units are picked per sweep, since one card can have both item and search sweeps.
        const FleetUnits& units = fleetUnits(sweep.kind);
        out << "  " << sweep.time << "  " << verdictWord(sweep.verdict) << "  " << sweep.runs
            << (sweep.kind == "search" ? " search run" : " run") << (sweep.runs == 1 ? ", " : "s, ")
            << sweep.failedRuns << " failed, "
            << sweep.failures << " " << units.failedPhrase << ", median " << medianText(sweep.rates, units) << "\n";
    }
}

}  // namespace

std::string historyText(const std::vector<HistoryRow>& rows) {
    std::ostringstream out;
    // at only moves forward inside the inner loop, which always takes at least the row it starts
    // on, so the outer loop ends.
    std::size_t at = 0;
    while (at < rows.size()) {
        const HistoryRow& first = rows[at];
        std::vector<SweepOfCard> sweeps;
        // The inner loop consumes every consecutive row of the same card. A new sweep starts
        // whenever the time or the kind differs from the last sweep's.
        for (; at < rows.size() && rows[at].card == first.card; ++at) {
            if (sweeps.empty() || sweeps.back().time != rows[at].time || sweeps.back().kind != rows[at].kind) {
                sweeps.emplace_back();
                sweeps.back().time = rows[at].time;
                sweeps.back().kind = rows[at].kind;
            }
            fold(sweeps.back(), rows[at]);
        }
        printCard(out, first, sweeps);
    }
    return out.str();
}

}  // namespace kernelsweep
