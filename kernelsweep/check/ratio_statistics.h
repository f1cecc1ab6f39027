#pragma once
// How far one kernel's speed against another's can be trusted: from the
// ratios of their rates pass by pass, an exact interval for the median ratio
// (the sign test's order statistics: no assumption about how times spread),
// its confidence, a verdict once that confidence reaches 95 %, the spread as
// σ and as least to greatest, and the passes that stand out.

#include <cstddef>
#include <string>
#include <vector>

namespace kernelsweep {

// The confidence a verdict needs.
constexpr double kVerdictConfidence = 0.95;

// Whether the kernel is faster than the baseline.
enum class SpeedVerdict {
    none,               // too few passes for kVerdictConfidence (RatioStatistics::why says so)
    faster,             // the whole interval above 1
    slower,             // the whole interval below 1
    noClearDifference,  // the interval holds 1
};

// One pass of both kernels: their rates (items per second) over the same items.
struct PairedRates {
    double rate = 0;
    double baselineRate = 0;
};

struct RatioStatistics {
    std::size_t passes = 0;   // pairs with both rates above 0
    double median = 0;        // of the ratios rate / baselineRate
    double low = 0;           // the interval for the median ratio: the k-th least and greatest ratio,
    double high = 0;          // k as large as keeps kVerdictConfidence (1 below that: least to greatest)
    double confidence = 0;    // that the interval holds the median ratio: 1 - 2 P(Binomial(n, 1/2) < k)
    double least = 0;         // the ratios' least and greatest
    double greatest = 0;
    double sigma = 0;         // the ratios' standard deviation (n - 1 in the denominator; 0 for one pass)
    std::size_t outliers = 0;  // ratios whose modified Z-score exceeds kOutlierScore
    SpeedVerdict verdict = SpeedVerdict::none;
    std::string why;  // for SpeedVerdict::none: why there is no verdict
};

// The statistics of the pairs; pairs with a rate of 0 are left out.
RatioStatistics ratioStatistics(const std::vector<PairedRates>& pairs);

// The fewest passes whose least-to-greatest interval reaches kVerdictConfidence (6).
std::size_t passesForVerdict();

// A value whose modified Z-score, 0.6745 (x - median) / MAD, exceeds this in
// size stands out from the others (Iglewicz and Hoaglin's bound, as hyperfine
// uses). With a MAD of 0, every value other than the median stands out.
constexpr double kOutlierScore = 3.5;

// How many values stand out by that rule.
std::size_t countOutliers(const std::vector<double>& values);

// The standard deviation of values, n - 1 in the denominator; 0 for fewer than two.
double sampleSigma(const std::vector<double>& values);

// "faster", "slower", "no clear difference", or "" for none.
const char* speedVerdictName(SpeedVerdict verdict);

}  // namespace kernelsweep
