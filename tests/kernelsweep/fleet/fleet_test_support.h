#pragma once
// SweepDocuments for the fleet's in-process tests, read from synthetic JSON,
// and search sweeps' documents as kernelsweep --search writes them.

#include <gtest/gtest.h>

#include "kernelsweep/fleet/sweep_document.h"
#include "kernelsweep/report/search_json.h"
#include "synthetic_documents.h"

namespace fleettest {

inline kernelsweep::SweepDocument readBack(const SyntheticSweep& sweep, const std::string& path) {
    const kernelsweep::DocumentRead read = kernelsweep::parseSweepDocument(path, syntheticDocument(sweep).dump(), 0);
    EXPECT_TRUE(read.ok) << read.reason;
    return read.document;
}

// One document per card: host node<i>, one card at PCI 0000:0<i>:00.0, failing where asked.
inline std::vector<kernelsweep::SweepDocument> fleetOf(unsigned cards, unsigned failingCard = ~0u) {
    std::vector<kernelsweep::SweepDocument> documents;
    for (unsigned i = 0; i < cards; ++i) {
        SyntheticSweep sweep;
        sweep.host = "node" + std::to_string(100 + i);
        sweep.cards[0].pciAddress = "0000:03:00.0";
        sweep.cards[0].rate = 1000 + i;
        if (i == failingCard) sweep.cards[0].failingScenario = 1;
        documents.push_back(readBack(sweep, sweep.host + ".json"));
    }
    return documents;
}

// One search run on one card, as the search sweep records it, with the faults asked for.
struct SearchRunOnCard {
    std::uint64_t missed = 0;
    std::uint64_t falseOnes = 0;
    std::uint64_t guardWords = 0;
    bool simulatorFinding = false;
    bool datasetBuiltWrong = false;  // --dataset-from: the card's dataset kernel built the dataset wrong
    bool interrupted = false;        // SIGINT came before the sweep's end
};

inline constexpr std::uint64_t kSearchedNonces = 4096;
inline constexpr double kSearchSeconds = 0.002;

// The document kernelsweep --search --json writes for that run, read back as the merge reads it.
inline kernelsweep::SweepDocument searchDocumentOf(const SearchRunOnCard& on, const std::string& sourceHash = "aa11") {
    kernelsweep::SweepSetting setting;
    setting.sweep.source = "search.cl";
    setting.sourceHash = sourceHash;
    setting.sweep.kernels = {"Init1", "Init2"};
    setting.sweep.buildOptions = SyntheticSweep{}.buildOptions;
    setting.placement.host = "node01";
    setting.placement.startedAt = "2026-12-01T10:00:00Z";
    kernelsweep::DeviceInfo device;
    device.index = 1;
    device.name = "gfx1030";
    device.platformName = "AMD Accelerated Parallel Processing";
    device.pciAddress = "0000:03:00.0";
    kernelsweep::SearchRun run;
    run.kernel = "Init1";
    run.scenario.name = "across-2^32";
    run.scenario.start = (std::uint64_t{1} << 32) - kSearchedNonces / 2;
    run.scenario.count = kSearchedNonces;
    kernelsweep::SearchRunRecord& record = run.record;
    kernelsweep::SearchTally& tally = record.tally;
    tally.launches = 1;
    tally.searched = tally.verifiedNonces = kSearchedNonces;
    tally.expected = 256;
    tally.reportedRight = tally.expected - on.missed;
    tally.missedCount = on.missed;
    tally.falseCount = on.falseOnes;
    tally.guardWordsWritten = on.guardWords;
    record.launchSeconds = {kSearchSeconds};
    if (on.simulatorFinding) run.findings.push_back(kernelsweep::Finding{});
    kernelsweep::SweepResult result;
    result.setting = setting;
    result.devices = {device};
    result.searchRuns = {run};
    if (on.datasetBuiltWrong) result.datasetsBuilt.push_back({0, device.index, "Init2", 1024, 1000, {7}});
    result.interrupted = on.interrupted;
    kernelsweep::settleSearchResult(result);
    const std::string json = kernelsweep::searchJson(result);
    const kernelsweep::DocumentRead read = kernelsweep::parseSweepDocument("search.json", json, 0);
    EXPECT_TRUE(read.ok) << read.reason;
    return read.document;
}

}  // namespace fleettest
