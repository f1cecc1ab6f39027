/*
 * Turns paired rates into a ratio summary. Ratios with both rates above 0 are sorted once; they
 * then give the median, the extremes, the sample σ, the MAD-based outliers and a sign-test
 * interval of order statistics. rankConfidence, built on an exact binomial sum, sets both how wide
 * the interval may be and whether a verdict is given. Otherwise why states how many passes a
 * verdict needs.
 */
#include "kernelsweep/check/ratio_statistics.h"

#include <algorithm>
#include <cmath>

namespace kernelsweep {
namespace {

double medianOfSorted(const std::vector<double>& sorted) {
    if (sorted.empty()) return 0;
    const std::size_t middle = sorted.size() / 2;
    // Even sizes average the middle two: 1, 2, 3, 4 gives 2.5. An empty list gives 0.
    return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// P(Binomial(n, 1/2) < k), summed exactly in doubles (n stays far below where they lose it).
double binomialBelow(std::size_t n, std::size_t k) {
    double term = std::pow(0.5, static_cast<double>(n));  // C(n, 0) / 2^n
    double sum = 0;
    for (std::size_t i = 0; i < k; ++i) {
        sum += term;
        // Next term by C(n, i + 1) = C(n, i) (n - i) / (i + 1), so no factorials are formed.
        term = term * static_cast<double>(n - i) / static_cast<double>(i + 1);
    }
    return sum;
}

// The confidence of the interval from the k-th least to the k-th greatest of n.
double rankConfidence(std::size_t n, std::size_t k) {
    // Both tails lie outside the interval, hence twice the lower one: n 6 and k 1 give 1 - 2/64 =
    // 0.96875.
    return 1 - 2 * binomialBelow(n, k);
}

std::string confidenceText(double confidence) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", confidence * 100);
    std::string figure = text;
    while (figure.back() == '0') figure.pop_back();
    if (figure.back() == '.') figure.pop_back();
    return figure + " %";
}

}  // namespace

std::size_t passesForVerdict() {
    std::size_t n = 1;
    while (rankConfidence(n, 1) < kVerdictConfidence) ++n;
    return n;
}

double sampleSigma(const std::vector<double>& values) {
    if (values.size() < 2) return 0;
    double mean = 0;
    for (double value : values)
        mean += value;
    mean /= static_cast<double>(values.size());
    double squares = 0;
    for (double value : values)
        squares += (value - mean) * (value - mean);
    return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

std::size_t countOutliers(const std::vector<double>& values) {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const double middle = medianOfSorted(sorted);
    std::vector<double> deviations;
    for (double value : sorted)
        deviations.push_back(std::fabs(value - middle));
    std::sort(deviations.begin(), deviations.end());
    const double mad = medianOfSorted(deviations);
    std::size_t outliers = 0;
    for (double value : values) {
        const double distance = std::fabs(value - middle);
        // With a MAD of 0, any distance counts: 1, 1, 1, 5 has median 1 and MAD 0, so the 5 is one
        // outlier.
        if (mad == 0 ? distance > 0 : 0.6745 * distance / mad > kOutlierScore) ++outliers;
    }
    return outliers;
}

RatioStatistics ratioStatistics(const std::vector<PairedRates>& pairs) {
    std::vector<double> ratios;
    for (const PairedRates& pair : pairs)
        if (pair.rate > 0 && pair.baselineRate > 0) ratios.push_back(pair.rate / pair.baselineRate);
    RatioStatistics stats;
    stats.passes = ratios.size();
    if (ratios.empty()) {
        stats.why = "no pass of both kernels to compare";
        return stats;
    }
    std::sort(ratios.begin(), ratios.end());
    const std::size_t n = ratios.size();
    stats.median = medianOfSorted(ratios);
    stats.least = ratios.front();
    stats.greatest = ratios.back();
    stats.sigma = sampleSigma(ratios);
    stats.outliers = countOutliers(ratios);

    // The narrowest interval of order statistics that keeps the confidence a verdict needs.
    std::size_t k = 1;
    while (2 * (k + 1) <= n && rankConfidence(n, k + 1) >= kVerdictConfidence) ++k;
    // k grows while its two ranks do not cross and the confidence stays at 95 %. For n 10, k 2
    // gives 1 - 22/1024 ≈ 0.979 and k 3 only 0.891, so low and high are ratios[1] and ratios[8].
    stats.low = ratios[k - 1];
    stats.high = ratios[n - k];
    stats.confidence = rankConfidence(n, k);
    if (stats.confidence < kVerdictConfidence) {
        // Below 6 passes k stays 1, so 4 passes give "4 passes give at most 87.5 %; 95 % needs 6".
        stats.why = std::to_string(n) + (n == 1 ? " pass gives " : " passes give ") +
                    (n == 1 ? "no interval" : "at most " + confidenceText(stats.confidence)) + "; " +
                    confidenceText(kVerdictConfidence) + " needs " + std::to_string(passesForVerdict());
        return stats;
    }
    // An interval wholly above or wholly below 1 decides the verdict; one holding 1 does not.
    stats.verdict = stats.low > 1    ? SpeedVerdict::faster
                    : stats.high < 1 ? SpeedVerdict::slower
                                     : SpeedVerdict::noClearDifference;
    return stats;
}

const char* speedVerdictName(SpeedVerdict verdict) {
    switch (verdict) {
        case SpeedVerdict::faster:
            return "faster";
        case SpeedVerdict::slower:
            return "slower";
        case SpeedVerdict::noClearDifference:
            return "no clear difference";
        case SpeedVerdict::none:
            break;
    }
    // SpeedVerdict::none and values outside the enum give an empty name.
    return "";
}

}  // namespace kernelsweep
