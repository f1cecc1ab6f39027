// Speed statistics over repeated passes: rows per device, kernel and scenario,
// the marks for passes too short to time, and kernels compared pass by pass.

#include "kernelsweep/check/speed_stats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kernelsweep {
namespace {

PassSpeed passOf(std::size_t device, const std::string& kernel, std::size_t scenario, unsigned pass,
                 std::uint64_t items, double seconds, std::uint64_t workGroups = 100) {
    PassSpeed speed;
    speed.deviceSlot = device;
    speed.kernel = kernel;
    speed.scenario = scenario;
    speed.pass = pass;
    speed.items = items;
    speed.kernelSeconds = seconds;
    speed.workGroups = workGroups;
    speed.computeUnits = 4;
    return speed;
}

TEST(SpeedStats, MedianOfOddAndEvenCounts) {
    struct Case {
        std::vector<double> values;
        double median;
    };
    for (const Case& c : {Case{{}, 0}, Case{{3}, 3}, Case{{5, 1}, 3}, Case{{9, 1, 5}, 5}, Case{{4, 40, 1, 10}, 7}})
        EXPECT_EQ(median(c.values), c.median) << c.values.size() << " values";
}

TEST(SpeedStats, TooShortBelowAMillisecondOrFewerWorkGroupsThanComputeUnits) {
    struct Case {
        double seconds;
        std::uint64_t workGroups;
        bool tooShort;
    };
    for (const Case& c : {Case{0.5, 100, false}, Case{1e-3, 4, false}, Case{0.99e-3, 100, true}, Case{0.5, 3, true},
                          Case{0.5, 1, true}}) {
        EXPECT_EQ(tooShortToTime(passOf(0, "A", 0, 0, 1000, c.seconds, c.workGroups)), c.tooShort)
            << c.seconds << " s, " << c.workGroups << " work-groups on 4 compute units";
    }
}

// Known passes: device 0 scenario 0 both kernels timed (B twice as fast on two
// passes, 1.6 times on the third); scenario 1 only A, four passes; scenario 2
// both too short; scenario 3 B too short; scenario 4 A's median pass the
// slower of the middle two; device 1 only B.
std::vector<PassSpeed> knownPasses() {
    return {
        // B first: the rows follow the kernels' order, not the passes'.
        passOf(0, "B", 0, 0, 1000, 0.005),      // 200000/s
        passOf(0, "B", 0, 1, 1000, 0.00625),    // 160000/s
        passOf(0, "B", 0, 2, 1000, 0.005),      // 200000/s
        passOf(0, "A", 0, 0, 1000, 0.010),      // 100000/s
        passOf(0, "A", 0, 1, 1000, 0.0125),     // 80000/s
        passOf(0, "A", 0, 2, 1000, 0.008),      // 125000/s
        passOf(0, "A", 0, 3, 1000, 0.0),        // no time: left out
        passOf(0, "A", 1, 0, 100, 10.0),        // 10/s
        passOf(0, "A", 1, 1, 100, 2.5),         // 40/s
        passOf(0, "A", 1, 2, 100, 5.0),         // 20/s
        passOf(0, "A", 1, 3, 100, 100.0 / 30),  // 30/s
        passOf(0, "A", 1, 4, 0, 1.0),           // no items: left out
        passOf(0, "A", 2, 0, 64, 0.0005),       // under a millisecond
        passOf(0, "B", 2, 0, 64, 0.5, 1),       // one work-group
        passOf(0, "A", 3, 0, 5000, 0.5), passOf(0, "B", 3, 0, 5000, 0.25, 2),
        // The median of two passes lies between them; its mark and time are the slower pass's.
        passOf(0, "A", 4, 0, 1000, 0.002),   // 500000/s
        passOf(0, "A", 4, 1, 1000, 0.0005),  // 2000000/s, under a millisecond
        passOf(1, "B", 0, 0, 1000, 0.002),   // 500000/s
    };
}

TEST(SpeedStats, RowsFromKnownPasses) {
    const SpeedSummary summary = summarizeSpeed(knownPasses(), {"A", "B"});
    struct Row {
        std::size_t device;
        const char* kernel;
        std::size_t scenario, passes;
        double min, median, max, spread;
        bool tooShort;
        double medianSeconds;
    };
    const Row rows[] = {
        {0, "A", 0, 3, 80000, 100000, 125000, 0.45, false, 0.010},
        {0, "B", 0, 3, 160000, 200000, 200000, 0.2, false, 0.005},
        {0, "A", 1, 4, 10, 25, 40, 1.2, false, 5.0},
        {0, "A", 2, 1, 128000, 128000, 128000, 0, true, 0.0005},
        {0, "B", 2, 1, 128, 128, 128, 0, true, 0.5},
        {0, "A", 3, 1, 10000, 10000, 10000, 0, false, 0.5},
        {0, "B", 3, 1, 20000, 20000, 20000, 0, true, 0.25},
        {0, "A", 4, 2, 500000, 1250000, 2000000, 1.2, false, 0.002},
        {1, "B", 0, 1, 500000, 500000, 500000, 0, false, 0.002},
    };
    ASSERT_EQ(summary.rows.size(), std::size(rows));
    for (std::size_t i = 0; i < summary.rows.size(); ++i) {
        const SpeedRow& got = summary.rows[i];
        const Row& want = rows[i];
        EXPECT_EQ(got.deviceSlot, want.device) << i;
        EXPECT_EQ(got.kernel, want.kernel) << i;
        EXPECT_EQ(got.scenario, want.scenario) << i;
        EXPECT_EQ(got.passes, want.passes) << i;
        EXPECT_DOUBLE_EQ(got.minRate, want.min) << i;
        EXPECT_DOUBLE_EQ(got.medianRate, want.median) << i;
        EXPECT_DOUBLE_EQ(got.maxRate, want.max) << i;
        EXPECT_NEAR(got.spread, want.spread, 1e-12) << i;
        EXPECT_EQ(got.tooShort, want.tooShort) << i;
        EXPECT_DOUBLE_EQ(got.medianSeconds, want.medianSeconds) << i;
    }
}

TEST(SpeedStats, KernelsAgainstTheFirstPassByPassAndNeverWhenTooShort) {
    const SpeedSummary summary = summarizeSpeed(knownPasses(), {"A", "B"});
    // Only device 0's scenario 0 has both kernels timed: scenario 2 and 3 have a
    // kernel too short, scenario 1 and device 1 lack the other kernel.
    ASSERT_EQ(summary.comparisons.size(), 1u);
    const SpeedComparison& c = summary.comparisons[0];
    EXPECT_EQ(c.deviceSlot, 0u);
    EXPECT_EQ(c.scenario, 0u);
    EXPECT_EQ(c.kernel, "B");
    EXPECT_EQ(c.baseline, "A");
    EXPECT_EQ(c.passes, 3u);
    EXPECT_DOUBLE_EQ(c.ratioMedian, 2.0);  // 200000 / 100000
    EXPECT_DOUBLE_EQ(c.ratioMin, 1.6);     // pass 3: 200000 / 125000
    EXPECT_DOUBLE_EQ(c.ratioMax, 2.0);     // passes 1 and 2

    // The baseline is the first kernel named: B against A reads the other way round.
    const SpeedSummary reversed = summarizeSpeed(knownPasses(), {"B", "A"});
    ASSERT_EQ(reversed.comparisons.size(), 1u);
    EXPECT_EQ(reversed.comparisons[0].kernel, "A");
    EXPECT_DOUBLE_EQ(reversed.comparisons[0].ratioMedian, 0.5);
    EXPECT_DOUBLE_EQ(reversed.comparisons[0].ratioMin, 0.5);
    EXPECT_DOUBLE_EQ(reversed.comparisons[0].ratioMax, 0.625);
    EXPECT_EQ(reversed.rows[0].kernel, "B") << "rows in the kernels' order";

    EXPECT_TRUE(summarizeSpeed(knownPasses(), {"A"}).comparisons.empty()) << "one kernel: nothing to compare";
    EXPECT_TRUE(summarizeSpeed({}, {"A", "B"}).rows.empty());
}

TEST(SpeedStats, OnlyPassesBothKernelsFinishedArePaired) {
    // B's second pass never finished (an interrupted sweep): the ratios come from pass 1 alone.
    const std::vector<PassSpeed> passes = {passOf(0, "A", 0, 0, 1000, 0.01), passOf(0, "A", 0, 1, 1000, 0.02),
                                           passOf(0, "B", 0, 0, 1000, 0.004)};
    const SpeedSummary summary = summarizeSpeed(passes, {"A", "B"});
    ASSERT_EQ(summary.comparisons.size(), 1u);
    EXPECT_EQ(summary.comparisons[0].passes, 1u);
    EXPECT_DOUBLE_EQ(summary.comparisons[0].ratioMin, 2.5);
    EXPECT_DOUBLE_EQ(summary.comparisons[0].ratioMax, 2.5);
    EXPECT_DOUBLE_EQ(summary.comparisons[0].ratioMedian, 250000.0 / 75000.0);  // A's median of 100000 and 50000
}

// Each comparison carries the statistics of its pass-by-pass ratios and the
// shapes both kernels ran at; each row, its rates' σ and outliers.
TEST(SpeedStats, ComparisonsCarryTheirStatisticsAndBothShapes) {
    std::vector<PassSpeed> passes;
    const double bSeconds[] = {0.005, 0.005, 0.005, 0.005, 0.005, 0.005, 0.0049};
    for (unsigned pass = 0; pass < 7; ++pass) {
        PassSpeed a = passOf(0, "A", 0, pass, 1000, pass == 6 ? 0.03 : 0.01);  // one slow pass of A
        a.localSize = 256;
        PassSpeed b = passOf(0, "B", 0, pass, 1000, bSeconds[pass]);
        b.localSize = 64;
        b.localDeclared = true;
        passes.push_back(a);
        passes.push_back(b);
    }
    const SpeedSummary summary = summarizeSpeed(passes, {"A", "B"});
    ASSERT_EQ(summary.comparisons.size(), 1u);
    const SpeedComparison& c = summary.comparisons[0];
    EXPECT_EQ(c.stats.passes, 7u);
    EXPECT_EQ(c.stats.verdict, SpeedVerdict::faster);
    EXPECT_DOUBLE_EQ(c.stats.low, 2.0);
    EXPECT_NEAR(c.stats.high, 0.03 / 0.0049, 1e-9);
    EXPECT_DOUBLE_EQ(c.stats.confidence, 1 - 2.0 / 128);
    EXPECT_EQ(c.localSize, 64u);
    EXPECT_TRUE(c.localDeclared);
    EXPECT_EQ(c.baselineLocalSize, 256u);
    EXPECT_FALSE(c.baselineLocalDeclared);
    EXPECT_TRUE(c.shapesDiffer());

    ASSERT_EQ(summary.rows.size(), 2u);
    EXPECT_EQ(summary.rows[0].outliers, 1u) << "A's slow pass stands out";
    EXPECT_EQ(summary.rows[0].localSize, 256u);
    EXPECT_NEAR(summary.rows[0].sigma, sampleSigma({100000, 100000, 100000, 100000, 100000, 100000, 1000 / 0.03}), 1e-6);
    EXPECT_GT(summary.rows[0].sigma, 0);

    // The same shape on both sides: nothing differs.
    for (PassSpeed& pass : passes)
        pass.localSize = 128;
    EXPECT_FALSE(summarizeSpeed(passes, {"A", "B"}).comparisons.at(0).shapesDiffer());
}

}  // namespace
}  // namespace kernelsweep
