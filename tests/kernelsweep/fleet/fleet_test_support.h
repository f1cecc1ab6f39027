#pragma once
// SweepDocuments for the fleet's in-process tests, read from synthetic JSON.

#include <gtest/gtest.h>

#include "kernelsweep/fleet/sweep_document.h"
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

}  // namespace fleettest
