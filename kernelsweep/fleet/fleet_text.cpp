/*
 * Renders a FleetReport as plain text. It starts with a summary line of documents, cards and
 * groups. Each group then gets a heading, an aligned table of its cards and each card's identity
 * note. The report's notes, its left-out documents and a closing verdict line follow. The helpers
 * build the cells, and table aligns them. verdictWord also upper-cases verdicts for the history
 * listing.
 */
#include <algorithm>
#include <sstream>

#include "kernelsweep/fleet/fleet_reports.h"
#include "kernelsweep/format/rate_text.h"

namespace kernelsweep {
namespace {

// Adds "s" for every count but one, so 0 gives "0 runs" and 1 gives "1 run".
std::string plural(std::uint64_t n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// A card with no failed runs and no failed items shows a bare "0". Otherwise both counts are
// shown, the second named by units.failure: 1 failed run and 3 failed items give "1 run, 3 "
// followed by that noun with an "s".
std::string failuresText(const CardSummary& card, const FleetUnits& units) {
    if (card.failedRuns == 0 && card.failedItems == 0) return "0";
    return plural(card.failedRuns, "run") + ", " + plural(card.failedItems, units.failure);
}

// between goes only between words, never before the first. {"a", "b"} with " " gives "a b", and an
// empty list gives an empty string.
std::string joined(const std::vector<std::string>& words, const char* between) {
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : between) + word;
    return text;
}

// Columns padded to their widest cell, the last one left as it is.
std::string table(const std::vector<std::vector<std::string>>& rows, const std::string& indent) {
    // widths grows to the longest row, so rows of different lengths are allowed. widths[c] ends as
    // the longest cell seen in column c.
    std::vector<std::size_t> widths;
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (widths.size() <= c) widths.push_back(0);
            widths[c] = std::max(widths[c], row[c].size());
        }
    std::string text;
    for (const auto& row : rows) {
        std::string line = indent;
        for (std::size_t c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? row[c] + std::string(widths[c] - row[c].size() + 2, ' ') : row[c];
        text += line + "\n";
    }
    return text;
}

}  // namespace

std::string verdictWord(const std::string& verdict) {
    std::string word = verdict;
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::toupper(c); });
    return word;
}

std::string fleetText(const FleetReport& report) {
    std::ostringstream out;
    out << "fleet: " << plural(report.documentsMerged, "document") << " merged, " << plural(report.cards(), "card")
        << " in " << plural(report.groups.size(), "group") << "\n";
    for (std::size_t g = 0; g < report.groups.size(); ++g) {
        const FleetGroup& group = report.groups[g];
        out << "group " << g + 1 << ": " << group.sourceName;
        // Only the first 16 characters of the hash are printed; a shorter hash is printed whole,
        // since substr stops at its end.
        if (!group.sourceHash.empty()) out << " (keccak256 " << group.sourceHash.substr(0, 16) << ")";
        out << (group.kind == "search" ? ", search kernels " : ", kernels ") << joined(group.kernels, " ")
            << ", build options \"" << group.buildOptions << "\", " << plural(group.documents.size(), "document")
            << "\n";
        // The units name the checked column and format the rates for the group's kind, so search
        // groups read in their own terms.
        const FleetUnits& units = fleetUnits(group.kind);
        std::vector<std::vector<std::string>> rows = {
            {"host", "pci", "name", "verdict", units.checked, "failures", "median rate"}};
        for (const CardSummary& card : group.cards) {
            const CardIdentity& id = card.identity;
            // A card without a PCI address is labelled by its device index, plus its assigned GPU
            // when known: index 2 with GPU "1" gives "device 2 (GPU 1)". A missing host shows "-",
            // and so does a card without a median rate.
            rows.push_back({id.host.empty() ? "-" : id.host,
                            id.pciAddress.empty() ? "device " + std::to_string(id.deviceIndex) +
                                                        (id.assignedGpu.empty() ? "" : " (GPU " + id.assignedGpu + ")")
                                                  : id.pciAddress,
                            "\"" + id.name + "\"", verdictWord(card.verdict), std::to_string(card.itemsChecked),
                            failuresText(card, units), card.medianRate ? units.rateText(*card.medianRate) : "-"});
        }
        out << table(rows, "  ");
        for (const CardSummary& card : group.cards) {
            const std::string note = identityNote(card.identity);
            if (!note.empty()) out << "  note: " << cardLabel(card.identity) << ": " << note << "\n";
        }
    }
    for (const std::string& note : report.notes)
        out << "note: " << note << "\n";
    for (const LeftOut& left : report.leftOut)
        out << "left out: " << left.path << ": " << left.reason << "\n";

    // The closing line has three cases: no cards at all, some failed cards, or every card passed.
    // Failed cards are named by their labels in group order, separated by commas.
    const unsigned failed = report.failedCards();
    if (report.cards() == 0) {
        out << "NO CARDS: no document held a card";
    } else if (failed) {
        out << "FAIL: " << failed << " of " << plural(report.cards(), "card") << " failed:";
        std::string names;
        for (const FleetGroup& group : report.groups)
            for (const CardSummary& card : group.cards)
                if (!card.passed()) names += (names.empty() ? " " : ", ") + cardLabel(card.identity);
        out << names;
    } else {
        out << "PASS: " << plural(report.cards(), "card") << " passed";
    }
    // The left-out count is added after whichever verdict was written.
    if (!report.leftOut.empty())
        out << "; " << plural(report.leftOut.size(), "document") << " left out";
    out << "\n";
    return out.str();
}

}  // namespace kernelsweep
