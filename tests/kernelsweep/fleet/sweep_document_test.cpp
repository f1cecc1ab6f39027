// Reading sweep documents back: every kind of bad input is named with its
// reason, a document of this format gives each card its identity and runs,
// and one from before the format version is read with the file's time.

#include <gtest/gtest.h>

#include "kernelsweep/fleet/sweep_document.h"
#include "synthetic_documents.h"

namespace kernelsweep {
namespace {

using fleettest::syntheticDocument;
using fleettest::SyntheticSweep;

// One refused input: a label for the trace, the text, and a part that the refusal's reason must
// contain.
struct BadDocument {
    const char* label;
    std::string text;
    const char* reasonPart;
};

// Both helpers start from the default synthetic document, which parses, so each case differs from
// a good document in that one field.
std::string withField(const char* name, nlohmann::ordered_json value) {
    nlohmann::ordered_json document = syntheticDocument(SyntheticSweep{});
    document[name] = std::move(value);
    return document.dump();
}

std::string withoutField(const char* name) {
    nlohmann::ordered_json document = syntheticDocument(SyntheticSweep{});
    document.erase(name);
    return document.dump();
}

TEST(SweepDocument, BadInputIsRefusedWithItsReason) {
    const std::string whole = syntheticDocument(SyntheticSweep{}).dump();
    // The last case keeps the items runs but says search, so its runs lack the verified nonce
    // counts that a search document needs.
    const BadDocument cases[] = {
        {"empty", "", "empty"},
        {"cut short", whole.substr(0, whole.size() / 2), "cut short"},
        {"not JSON", "verdict: pass\n", "not JSON"},
        {"an array", "[1, 2]", "not a kernelsweep sweep document"},
        {"another program's JSON", R"({"name": "x", "version": 3})", "not a kernelsweep sweep document"},
        {"no runs", withoutField("runs"), "\"runs\""},
        {"kernels not a list", withField("kernels", "Init1"), "\"kernels\""},
        {"newer format", withField("format_version", 2), "format version 2, newer than this kernelsweep reads (1)"},
        {"format version not a number", withField("format_version", "1"), "\"format_version\""},
        {"a kind of its own", withField("kind", "mining"), "\"kind\" is \"mining\", neither \"items\" nor \"search\""},
        {"search runs without their verified nonces", withField("kind", "search"), "no \"verified\""},
    };
    for (const BadDocument& bad : cases) {
        SCOPED_TRACE(bad.label);
        // The third argument is the file's time in seconds since the epoch; these documents carry
        // their own time.
        const DocumentRead read = parseSweepDocument("d.json", bad.text, 0);
        EXPECT_FALSE(read.ok);
        EXPECT_NE(read.reason.find(bad.reasonPart), std::string::npos) << read.reason;
    }
}

TEST(SweepDocument, CardsCarryTheirIdentityRunsAndPlacement) {
    SyntheticSweep sweep;
    sweep.slurmJob = "812";
    sweep.cards = {fleettest::SyntheticCard{}, fleettest::SyntheticCard{}};
    sweep.cards[1].index = 1;
    // The second card has no PCI address but an assigned GPU, and fails scenario index 2, the
    // third.
    sweep.cards[1].pciAddress = "";
    sweep.cards[1].assignedGpu = "3";
    sweep.cards[1].failingScenario = 2;
    // The file time 5 is passed, but the document's own started time is the one read.
    const DocumentRead read = parseSweepDocument("d.json", syntheticDocument(sweep).dump(), 5);
    ASSERT_TRUE(read.ok) << read.reason;
    const SweepDocument& document = read.document;
    EXPECT_EQ(document.formatVersion, 1);
    EXPECT_EQ(document.sourceHash, "aa11");
    EXPECT_EQ(document.time, "2026-12-01T10:00:00Z");
    EXPECT_EQ(document.placement.scheduler.jobId, "812");
    ASSERT_EQ(document.cards.size(), 2u);
    const FleetCard& first = document.cards[0];
    EXPECT_EQ(first.identity.host, "node01");
    EXPECT_EQ(first.identity.pciAddress, "0000:03:00.0");
    EXPECT_EQ(first.identity.driverVersion, "3590.0 (HSA1.1,LC)");
    EXPECT_EQ(cardKey(first.identity), "node01 0000:03:00.0");
    // Runs go to a card by device_index, so each card gets 6 of the document's 12.
    EXPECT_EQ(first.runs.size(), 6u) << "three scenarios of two kernels, its own runs only";
    const FleetCard& second = document.cards[1];
    // Without a PCI address the key falls back to host, platform, device index and assigned GPU.
    EXPECT_EQ(cardKey(second.identity), "node01 AMD Accelerated Parallel Processing #1 gpu 3");
    EXPECT_NE(identityNote(second.identity).find("no PCI address"), std::string::npos);
    EXPECT_EQ(second.verdict, "fail");
    unsigned failed = 0;
    for (const FleetRun& run : second.runs) {
        failed += run.failed();
        // Only failed runs count wrong items, 8 each; scenario 2 fails on both kernels, so 2 runs
        // fail.
        EXPECT_EQ(run.failedItems, run.failed() ? fleettest::kWrongItemsPerFailingRun : 0u);
    }
    EXPECT_EQ(failed, 2u);
}

TEST(SweepDocument, OlderDocumentIsReadWithTheFilesTime) {
    SyntheticSweep sweep;
    sweep.withFormatVersion = false;
    // Without "started" the file's time is used: 365 days of 86400 seconds after the epoch is
    // 1971-01-01 at midnight.
    const DocumentRead read = parseSweepDocument("old.json", syntheticDocument(sweep).dump(), 86400 * 365);
    ASSERT_TRUE(read.ok) << read.reason;
    // A document without format_version leaves formatVersion empty, and it has no source hash or
    // PCI address to read.
    EXPECT_FALSE(read.document.formatVersion);
    EXPECT_EQ(read.document.sourceHash, "");
    EXPECT_EQ(read.document.time, "1971-01-01T00:00:00Z");
    ASSERT_EQ(read.document.cards.size(), 1u);
    EXPECT_EQ(read.document.cards[0].identity.pciAddress, "");
}

TEST(SweepDocument, DocumentOfASweepThatStoppedEarlyHasItsCardsWithoutRuns) {
    nlohmann::ordered_json document = syntheticDocument(SyntheticSweep{});
    // A sweep that ended in an error: no runs, and devices without a verdict of their own, so its
    // card takes the document's "error".
    document["verdict"] = "error";
    document["error"] = "the build failed";
    document.erase("runs");
    for (auto& device : document["devices"])
        device.erase("verdict");
    const DocumentRead read = parseSweepDocument("e.json", document.dump(), 0);
    ASSERT_TRUE(read.ok) << read.reason;
    ASSERT_EQ(read.document.cards.size(), 1u);
    EXPECT_EQ(read.document.cards[0].verdict, "error");
    EXPECT_TRUE(read.document.cards[0].runs.empty());
}

}  // namespace
}  // namespace kernelsweep
