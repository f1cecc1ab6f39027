// A kernel against a baseline from synthetic pass times: the interval of the
// median ratio and its confidence, the verdict once 95 % is reached, why there
// is none below it, the spread and the passes that stand out.

#include "kernelsweep/check/ratio_statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kernelsweep {
namespace {

// Pass times in milliseconds, the kernel's and the baseline's, over 1000 items each.
using Times = std::vector<std::pair<double, double>>;

// Converts each pair of pass times to rates in items per second over 1000 items, as 1000 / (ms /
// 1000): 5 ms gives 200000, 10 ms gives 100000, a ratio of 2. A time of 0 or less gives a rate of
// 0 instead of a division by zero. The case with 8 pairs expects 6 passes, so such pairs count as
// no pass.
std::vector<PairedRates> ratesOf(const Times& times) {
    std::vector<PairedRates> pairs;
    for (const auto& [ms, baselineMs] : times)
        pairs.push_back(PairedRates{ms > 0 ? 1000 / (ms / 1000) : 0, baselineMs > 0 ? 1000 / (baselineMs / 1000) : 0});
    return pairs;
}

// Every baseline pass takes 10 ms, so a kernel time t gives the ratio 10 / t. For example, 4 ms
// gives 2.5 and 10 / 1.1 ms gives 1.1.
Times baselineOf10Ms(const std::vector<double>& kernelMs) {
    Times times;
    for (double ms : kernelMs)
        times.push_back({ms, 10});
    return times;
}

// Expected results for one set of passes. The low and high bounds hold the interval of the median
// ratio, and confidence its coverage. Why stays empty whenever a verdict is given. Least, greatest
// and sigma hold the extreme ratios and their spread.
struct Case {
    const char* what;
    Times times;
    std::size_t passes;
    double low, high, confidence;
    SpeedVerdict verdict;
    const char* why;  // for no verdict
    double least, greatest, sigma;
    std::size_t outliers;
};

class RatioVerdict : public ::testing::TestWithParam<Case> {};

TEST_P(RatioVerdict, FromThePassTimes) {
    const Case& c = GetParam();
    // The rates go through ratesOf first, so each case states times and each expectation is a
    // ratio of kernel rate to baseline rate.
    const RatioStatistics stats = ratioStatistics(ratesOf(c.times));
    EXPECT_EQ(stats.passes, c.passes);
    EXPECT_NEAR(stats.low, c.low, 1e-9);
    EXPECT_NEAR(stats.high, c.high, 1e-9);
    // Confidence takes a tighter tolerance because its values are exact binary fractions. For min
    // to max they are 1 - 2·(1/2)^n: 5 passes give 0.9375 and 6 give 0.96875. This is why 6 is the
    // fewest passes for 95 %.
    EXPECT_NEAR(stats.confidence, c.confidence, 1e-12);
    EXPECT_EQ(stats.verdict, c.verdict);
    EXPECT_EQ(stats.why, c.why);
    EXPECT_NEAR(stats.least, c.least, 1e-9);
    EXPECT_NEAR(stats.greatest, c.greatest, 1e-9);
    EXPECT_NEAR(stats.sigma, c.sigma, 1e-9);
    EXPECT_EQ(stats.outliers, c.outliers);
    // The median must lie inside the interval even when no verdict is given, for example with 1
    // pass, where low and high are both 2.
    EXPECT_LE(stats.low, stats.median);
    EXPECT_GE(stats.high, stats.median);
}

// In the 9-pass case the 2nd to the 8th pass give 1 - 2·(1 + 9)/512 ≈ 0.961. That interval runs
// from 1.1 to 1.5, entirely above 1, so the verdict is faster even though the least ratio is 0.9.
INSTANTIATE_TEST_SUITE_P(
    SyntheticPasses, RatioVerdict,
    ::testing::Values(
        Case{"5 passes twice as fast: min-max at 93.75 %, too little for a verdict",
             baselineOf10Ms({5, 5, 5, 5, 5}), 5, 2, 2, 0.9375, SpeedVerdict::none,
             "5 passes give at most 93.75 %; 95 % needs 6", 2, 2, 0, 0},
        Case{"the same kernel 6 times: min-max at 96.875 %, faster; the one slower pass stands out",
             baselineOf10Ms({5, 5, 5, 5, 5, 4}), 6, 2, 2.5, 0.96875, SpeedVerdict::faster, "", 2, 2.5,
             0.2041241452319315, 1},
        Case{"6 passes all slower", baselineOf10Ms({20, 21, 22, 20, 25, 20}), 6, 0.4, 0.5, 0.96875,
             SpeedVerdict::slower, "", 0.4, 0.5, 0.039643296875706516, 1},
        Case{"6 passes on both sides of 1", baselineOf10Ms({9, 11, 10, 9.5, 10.5, 10}), 6, 10.0 / 11, 10.0 / 9,
             0.96875, SpeedVerdict::noClearDifference, "", 10.0 / 11, 10.0 / 9, 0.07147284288840793, 0},
        Case{"9 passes: the 2nd to the 8th at 96.1 %, above 1 though the least is below it",
             baselineOf10Ms({10 / 0.9, 10 / 1.1, 10 / 1.2, 10 / 1.25, 10 / 1.3, 10 / 1.35, 10 / 1.4, 10 / 1.5, 10 / 3.0}),
             9, 1.1, 1.5, 1 - 2 * 10.0 / 512, SpeedVerdict::faster, "", 0.9, 3.0, 0.6090178796864487, 1},
        Case{"5 passes spanning 1 (the comparison that printed no verdict before)",
             baselineOf10Ms({10 / 0.833, 10 / 0.9, 10 / 0.953, 10, 10 / 1.07}), 5, 0.833, 1.07, 0.9375,
             SpeedVerdict::none, "5 passes give at most 93.75 %; 95 % needs 6", 0.833, 1.07, 0.09095438417140762,
             0},
        Case{"2 passes", baselineOf10Ms({5, 4}), 2, 2, 2.5, 0.5, SpeedVerdict::none,
             "2 passes give at most 50 %; 95 % needs 6", 2, 2.5, 0.3535533905932738, 0},
        Case{"1 pass", baselineOf10Ms({5}), 1, 2, 2, 0, SpeedVerdict::none, "1 pass gives no interval; 95 % needs 6",
             2, 2, 0, 0},
        Case{"a pass of no measurable time on either side is left out",
             Times{{0, 10}, {5, 0}, {5, 10}, {5, 10}, {5, 10}, {5, 10}, {5, 10}, {4, 10}}, 6, 2, 2.5, 0.96875,
             SpeedVerdict::faster, "", 2, 2.5, 0.2041241452319315, 1},
        Case{"no pass at all", Times{}, 0, 0, 0, 0, SpeedVerdict::none, "no pass of both kernels to compare", 0, 0,
             0, 0}));

TEST(RatioVerdict, NinetyFivePercentNeedsSixPasses) {
    // The 6 here has to match the "95 % needs 6" texts of the cases above.
    EXPECT_EQ(passesForVerdict(), 6u);
    EXPECT_STREQ(speedVerdictName(SpeedVerdict::faster), "faster");
    EXPECT_STREQ(speedVerdictName(SpeedVerdict::slower), "slower");
    EXPECT_STREQ(speedVerdictName(SpeedVerdict::noClearDifference), "no clear difference");
}

struct OutlierCase {
    std::vector<double> values;
    std::size_t outliers;
};

TEST(Outliers, ModifiedZScoreAboveThreeAndAHalf) {
    // The threshold is strictly above 3.5, so a score of 3.035 counts no outlier. In the last case
    // the MAD is 0, because four of five values equal the median, and the single different value
    // is still counted.
    const OutlierCase cases[] = {
        {{}, 0},
        {{100, 101, 99, 100, 102, 98}, 0},
        // median 100, MAD 1: 104.5 scores 3.035, 106 scores 4.047.
        {{100, 101, 99, 100, 101, 99, 104.5}, 0},
        {{100, 101, 99, 100, 101, 99, 106}, 1},
        {{100, 101, 99, 100, 101, 99, 94, 130}, 2},
        // No spread at all but one value: that one stands out.
        {{7, 7, 7, 7, 8}, 1},
    };
    // The cases carry no names, so a failure prints the values of the case that failed.
    for (const OutlierCase& c : cases)
        EXPECT_EQ(countOutliers(c.values), c.outliers) << ::testing::PrintToString(c.values);
}

}  // namespace
}  // namespace kernelsweep
