// The merge: documents grouped by what they ran, a card seen twice keeping
// its later run, each card's figures summed once, the exit status.

#include <gtest/gtest.h>

#include "fleet_test_support.h"
#include "kernelsweep/fleet/fleet_merge.h"

namespace kernelsweep {
namespace {

using fleettest::readBack;
using fleettest::SyntheticSweep;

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

TEST(FleetMerge, CardSeenTwiceKeepsItsLaterRunWhicheverComesFirst) {
    SyntheticSweep earlier;
    earlier.time = "2026-12-01T10:00:00Z";
    earlier.cards[0].failingScenario = 0;
    SyntheticSweep later = earlier;
    later.time = "2026-12-02T10:00:00Z";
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
        runs.resize(c.rates.size(), runs[0]);
        for (std::size_t r = 0; r < runs.size(); ++r)
            runs[r].rate = c.rates[r] > 0 ? std::optional<double>(c.rates[r]) : std::nullopt;
        const FleetReport report = mergeFleet({document}, {});
        EXPECT_EQ(report.groups[0].cards[0].medianRate, c.median);
    }
}

TEST(FleetMerge, ExitStatusAndNotes) {
    EXPECT_EQ(fleetExitStatus(mergeFleet(fleettest::fleetOf(3), {})), 0);
    EXPECT_EQ(fleetExitStatus(mergeFleet(fleettest::fleetOf(3, 1), {})), 1);
    EXPECT_EQ(fleetExitStatus(mergeFleet(fleettest::fleetOf(3), {LeftOut{"x.json", "empty"}})), 2);
    EXPECT_EQ(fleetExitStatus(mergeFleet(fleettest::fleetOf(3, 1), {LeftOut{"x.json", "empty"}})), 2)
        << "a document left out outweighs a failed card: the fleet was not all seen";

    SyntheticSweep old;
    old.withFormatVersion = false;
    const FleetReport report = mergeFleet({readBack(old, "old.json"), readBack(SyntheticSweep{}, "new.json")}, {});
    EXPECT_EQ(report.groups.size(), 2u) << "a document without a hash is not merged with hashed ones";
    ASSERT_EQ(report.notes.size(), 1u);
    EXPECT_NE(report.notes[0].find("1 document from before the format version"), std::string::npos)
        << report.notes[0];
}

}  // namespace
}  // namespace kernelsweep
