#pragma once
// A sweep's JSON document as the fleet merge reads it back: what was run (the
// source's hash, kernels, build options), where and when, and per card its
// runs. Reading refuses what is not a sweep document, one cut short, and one
// from a newer format, with the reason; it accepts documents from before the
// format version and the card identities, and notes what they lack. Search
// sweeps' documents are read as well, their runs counted in nonces.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kernelsweep/placement/card_identity.h"
#include "kernelsweep/placement/run_placement.h"

namespace kernelsweep {

// One run of a kernel over a scenario (one pass) on one card. A search run
// counts nonces instead of items: the nonces whose solutions were verified,
// the solutions missed or false, hashes per second.
struct FleetRun {
    std::string kernel;
    std::string scenario;
    unsigned pass = 1;
    std::string verdict;           // the JSON's word: "pass", "fail", "interrupted", "not simulated"
    std::uint64_t checked = 0;     // items checked (a search: nonces verified)
    std::uint64_t failedItems = 0;  // items not matching, and items written outside the range (a search:
                                    // solutions missed or false)
    std::optional<double> rate;    // items (hashes) per second; none for a run that produced nothing
    bool failed() const { return verdict == "fail"; }
};

struct FleetCard {
    CardIdentity identity;
    std::string verdict;  // the device's verdict in its document; "error" for a sweep that stopped before its runs
    std::vector<FleetRun> runs;
};

struct SweepDocument {
    std::string path;
    std::optional<int> formatVersion;  // none: written before the format had a version
    std::string sourceHash;            // empty: written before the hash was
    std::string sourceName;            // the source file as given to the sweep
    std::string kind = "items";        // what the kernels compute: "items" (dataset items) or "search"
    std::vector<std::string> kernels;
    std::string buildOptions;
    std::string toolVersion;
    std::string verdict;  // the sweep's: pass, fail, interrupted, not simulated, error
    std::string error;    // why a sweep that stopped before its runs stopped
    std::string time;     // when the sweep started, UTC, ISO 8601; the file's time for older documents
    std::int64_t epochSeconds = 0;  // the same time, for ordering
    RunPlacement placement;
    std::vector<FleetCard> cards;
};

struct DocumentRead {
    bool ok = false;
    std::string reason;  // why the document was left out, one line, without its path
    SweepDocument document;
};

// Reads and checks the document at path.
DocumentRead readSweepDocument(const std::string& path);

// The same from text already read; fileEpochSeconds stands in for a time the
// document does not carry.
DocumentRead parseSweepDocument(const std::string& path, const std::string& text, std::int64_t fileEpochSeconds);

}  // namespace kernelsweep
