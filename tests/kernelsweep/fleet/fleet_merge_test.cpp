// The merge: documents grouped by what they ran, a card seen twice keeping
// its later run, each card's figures summed once, the exit status; search
// sweeps' documents, as kernelsweep --search writes them, merged beside them.

#include <gtest/gtest.h>

#include <regex>

#include "fleet_test_support.h"
#include "kernelsweep/fleet/fleet_merge.h"
#include "kernelsweep/fleet/fleet_reports.h"
#include "text_lines.h"

namespace kernelsweep {
namespace {

using fleettest::readBack;
using fleettest::kSearchedNonces;
using fleettest::kSearchSeconds;
using fleettest::searchDocumentOf;
using fleettest::SearchRunOnCard;
using fleettest::SyntheticSweep;

// Each document differs from the base in one thing only. A different host does not split a group,
// so a and b share the first group as two cards; source hash, kernels and build options each open
// a group of their own. That gives four groups and five cards.
TEST(FleetMerge, DocumentsOfOtherSourcesKernelsOrOptionsAreReportedApart) {
    SyntheticSweep base;
    SyntheticSweep otherHost = base;
    otherHost.host = "node02";
    SyntheticSweep otherSource = base;
    otherSource.sourceHash = "bb22";
    SyntheticSweep otherKernels = base;
    otherKernels.kernels = {"Init1"};
    SyntheticSweep otherOptions = base;
    otherOptions.buildOptions = "-cl-std=CL1.2";
    const FleetReport report =
        mergeFleet({readBack(base, "a"), readBack(otherHost, "b"), readBack(otherSource, "c"),
                    readBack(otherKernels, "d"), readBack(otherOptions, "e")},
                   {});
    ASSERT_EQ(report.groups.size(), 4u);
    EXPECT_EQ(report.groups[0].documents, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(report.groups[0].cards.size(), 2u) << "same card address on two hosts: two cards";
    for (std::size_t g = 1; g < 4; ++g)
        EXPECT_EQ(report.groups[g].cards.size(), 1u);
    EXPECT_EQ(report.cards(), 5u);
}

// The earlier document fails scenario 0 and the later one fails none, so whether the card passes
// shows which run was kept. Both orders are merged, the later time must win either way, and a
// single note must name both files.
TEST(FleetMerge, CardSeenTwiceKeepsItsLaterRunWhicheverComesFirst) {
    SyntheticSweep earlier;
    earlier.time = "2026-12-01T10:00:00Z";
    earlier.cards[0].failingScenario = 0;
    SyntheticSweep later = earlier;
    later.time = "2026-12-02T10:00:00Z";
    // With ~0u as the failing scenario no run fails, as the passing card below shows.
    later.cards[0].failingScenario = ~0u;
    for (bool laterFirst : {false, true}) {
        SCOPED_TRACE(laterFirst);
        std::vector<SweepDocument> documents = {readBack(earlier, "early.json"), readBack(later, "late.json")};
        if (laterFirst) std::swap(documents[0], documents[1]);
        const FleetReport report = mergeFleet(documents, {});
        ASSERT_EQ(report.cards(), 1u);
        const CardSummary& card = report.groups[0].cards[0];
        EXPECT_EQ(card.documentPath, "late.json");
        EXPECT_TRUE(card.passed());
        ASSERT_EQ(report.notes.size(), 1u);
        EXPECT_NE(report.notes[0].find("seen twice: kept late.json"), std::string::npos) << report.notes[0];
        EXPECT_NE(report.notes[0].find("early.json"), std::string::npos);
    }
}

// The second card gets index 1, its own PCI address and a failing scenario 2. The cells show two
// runs per scenario over three scenarios, so each card has 6 runs. The good card checks 6 *
// kItemsPerRun items, and the bad card's 2 failed runs both fall in cell 2 and add 2 *
// kWrongItemsPerFailingRun wrong items.
TEST(FleetMerge, CardFiguresAndCellsComeFromItsRuns) {
    SyntheticSweep sweep;
    sweep.cards = {fleettest::SyntheticCard{}, fleettest::SyntheticCard{}};
    sweep.cards[1].index = 1;
    sweep.cards[1].pciAddress = "0000:04:00.0";
    sweep.cards[1].failingScenario = 2;
    const FleetReport report = mergeFleet({readBack(sweep, "a")}, {});
    const FleetGroup& group = report.groups.at(0);
    EXPECT_EQ(group.scenarios, sweep.scenarios);
    ASSERT_EQ(group.cards.size(), 2u);
    const CardSummary& good = group.cards[0];
    const CardSummary& bad = group.cards[1];
    EXPECT_EQ(bad.identity.pciAddress, "0000:04:00.0");
    EXPECT_EQ(good.itemsChecked, 6 * fleettest::kItemsPerRun);
    EXPECT_EQ(good.failedRuns, 0u);
    EXPECT_EQ(bad.failedRuns, 2u);
    EXPECT_EQ(bad.failedItems, 2 * fleettest::kWrongItemsPerFailingRun);
    for (std::size_t s = 0; s < 3; ++s) {
        EXPECT_EQ(bad.cells[s].runs, 2u);
        EXPECT_EQ(bad.cells[s].failedRuns, s == 2 ? 2u : 0u) << s;
        EXPECT_EQ(good.cells[s].failedItems, 0u);
    }
    EXPECT_EQ(report.failedCards(), 1u);
}

// A rate of 0 becomes an absent rate, and absent rates are left out of the median. So 1, 3, 5
// gives 3; 1, 2, 3, 4 gives (2 + 3) / 2 = 2.5; 7 with two absent rates gives 7; and only absent
// rates give no median.
TEST(FleetMerge, MedianRateOverTheCardsRuns) {
    struct Case {
        std::vector<double> rates;  // one per run; 0 stands for a run without a rate
        std::optional<double> median;
    };
    const Case cases[] = {
        {{5, 1, 3}, 3.0}, {{4, 1, 3, 2}, 2.5}, {{7, 0, 0}, 7.0}, {{0, 0}, std::nullopt}};
    for (const Case& c : cases) {
        SweepDocument document = readBack(SyntheticSweep{}, "a");
        std::vector<FleetRun>& runs = document.cards[0].runs;
        // resize fills the new slots with copies of the first run, so the runs differ only in the
        // rate set below.
        runs.resize(c.rates.size(), runs[0]);
        for (std::size_t r = 0; r < runs.size(); ++r)
            runs[r].rate = c.rates[r] > 0 ? std::optional<double>(c.rates[r]) : std::nullopt;
        const FleetReport report = mergeFleet({document}, {});
        EXPECT_EQ(report.groups[0].cards[0].medianRate, c.median);
    }
}

// Status 0 means every card passed and 1 means a card failed. Status 2 means a document was left
// out, whether or not a card also failed.
TEST(FleetMerge, ExitStatusAndNotes) {
    EXPECT_EQ(fleetExitStatus(mergeFleet(fleettest::fleetOf(3), {})), 0);
    EXPECT_EQ(fleetExitStatus(mergeFleet(fleettest::fleetOf(3, 1), {})), 1);
    EXPECT_EQ(fleetExitStatus(mergeFleet(fleettest::fleetOf(3), {LeftOut{"x.json", "empty"}})), 2);
    EXPECT_EQ(fleetExitStatus(mergeFleet(fleettest::fleetOf(3, 1), {LeftOut{"x.json", "empty"}})), 2)
        << "a document left out outweighs a failed card: the fleet was not all seen";

    // A document without the format version lacks the hash too, so it forms a group apart from the
    // new one, and one note counts such documents.
    SyntheticSweep old;
    old.withFormatVersion = false;
    const FleetReport report = mergeFleet({readBack(old, "old.json"), readBack(SyntheticSweep{}, "new.json")}, {});
    EXPECT_EQ(report.groups.size(), 2u) << "a document without a hash is not merged with hashed ones";
    ASSERT_EQ(report.notes.size(), 1u);
    EXPECT_NE(report.notes[0].find("1 document from before the format version"), std::string::npos)
        << report.notes[0];
}

// The case names say what each of the run description's six fields sets. Failures add missed and
// false solutions, so the fourth case gives 3 + 2 = 5. Entries past capacity and a simulator
// finding fail a run without adding failures, a wrongly built dataset fails the card with no
// failed run, and an interruption gets its own verdict.
TEST(FleetMerge, SearchDocumentsAreMergedInNoncesSolutionsAndHashRates) {
    struct Case {
        std::string what;
        SearchRunOnCard on;
        std::string cardVerdict;
        unsigned failedRuns;
        std::uint64_t failures;  // solutions missed or false
    };
    const Case cases[] = {
        {"every solution found", {}, "pass", 0, 0},
        {"solutions missed", {3, 0, 0, false, false, false}, "fail", 1, 3},
        {"false solutions", {0, 2, 0, false, false, false}, "fail", 1, 2},
        {"missed and false", {3, 2, 0, false, false, false}, "fail", 1, 5},
        {"entries past capacity only", {0, 0, 4, false, false, false}, "fail", 1, 0},
        {"a simulator finding", {0, 0, 0, true, false, false}, "fail", 1, 0},
        {"the dataset built wrong", {0, 0, 0, false, true, false}, "fail", 0, 0},
        {"interrupted", {0, 0, 0, false, false, true}, "interrupted", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SweepDocument document = searchDocumentOf(c.on);
        EXPECT_EQ(document.kind, "search");
        EXPECT_EQ(document.formatVersion, std::optional<int>(1));
        EXPECT_EQ(document.sourceHash, "aa11");
        EXPECT_EQ(document.time, "2026-12-01T10:00:00Z");
        // With one run, the median rate is simply kSearchedNonces / kSearchSeconds, and the items
        // checked are the searched nonces.
        const FleetReport report = mergeFleet({document}, {});
        ASSERT_EQ(report.groups.size(), 1u);
        const FleetGroup& group = report.groups[0];
        EXPECT_EQ(group.kind, "search");
        EXPECT_EQ(group.scenarios, std::vector<std::string>{"across-2^32"});
        ASSERT_EQ(group.cards.size(), 1u);
        const CardSummary& card = group.cards[0];
        EXPECT_EQ(card.key, "node01 0000:03:00.0");
        EXPECT_EQ(card.identity.deviceIndex, 1u);
        EXPECT_EQ(card.verdict, c.cardVerdict);
        EXPECT_EQ(card.runs, 1u);
        EXPECT_EQ(card.itemsChecked, kSearchedNonces);
        EXPECT_EQ(card.failedRuns, c.failedRuns);
        EXPECT_EQ(card.failedItems, c.failures);
        EXPECT_EQ(card.medianRate, std::optional<double>(kSearchedNonces / kSearchSeconds));
        // Any verdict other than pass, including interrupted, gives exit status 1.
        EXPECT_EQ(fleetExitStatus(report), c.cardVerdict == "pass" ? 0 : 1);
    }
}

// The same source, kernels and options checked as dataset kernels and as
// search kernels are two groups, each reported in its own units.
TEST(FleetMerge, SearchAndDatasetDocumentsOfOneSourceAreReportedApart) {
    // The test expects the items group first and the search group second. The search card's 3
    // missed and 2 false solutions appear as "5 solutions" on its line and as wrong_solutions 5 in
    // the JSON.
    const FleetReport report =
        mergeFleet({readBack(SyntheticSweep{}, "items.json"), searchDocumentOf({3, 2, 0, false, false, false})}, {});
    ASSERT_EQ(report.groups.size(), 2u);
    EXPECT_EQ(report.groups[0].kind, "items");
    EXPECT_EQ(report.groups[1].kind, "search");
    const std::string text = fleetText(report);
    EXPECT_NE(text.find(", kernels Init1 Init2, "), std::string::npos) << text;
    EXPECT_NE(text.find(", search kernels Init1 Init2, "), std::string::npos) << text;
    const std::vector<std::string> cardLines = testproc::linesStarting(text, "  node01 ");
    ASSERT_EQ(cardLines.size(), 2u) << text;
    EXPECT_TRUE(std::regex_match(cardLines[1], std::regex(R"(  node01 +0000:03:00\.0 +"gfx1030" +FAIL +4096 +)"
                                                          R"(1 run, 5 solutions +2\.05 MH/s)")))
        << cardLines[1];
    // The search group has its own column header with nonces and a hash rate, while the items
    // group's rate stays in items per second.
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(host +pci +name +verdict +nonces +failures +median rate)")))
        << text;
    EXPECT_NE(text.find("1.00 k items/s"), std::string::npos) << text;
    // Each kind has its own JSON keys: nonces_verified and median_hashes_per_second for search
    // cards, items_checked for item cards.
    const nlohmann::ordered_json json = fleetJson(report);
    const auto& searchCard = json["groups"][1]["cards"][0];
    EXPECT_EQ(searchCard["nonces_verified"], kSearchedNonces);
    EXPECT_EQ(searchCard["wrong_solutions"], 5);
    EXPECT_EQ(searchCard["median_hashes_per_second"], kSearchedNonces / kSearchSeconds);
    EXPECT_EQ(json["groups"][0]["cards"][0]["items_checked"], 6 * fleettest::kItemsPerRun);
    EXPECT_NE(fleetPage(report).find("5 solutions missed or false"), std::string::npos);
}

}  // namespace
}  // namespace kernelsweep
