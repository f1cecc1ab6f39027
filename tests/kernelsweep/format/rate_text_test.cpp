// Rates as printed: three significant digits with a decimal prefix, no rate
// without items or time, and launches too short to time marked.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kernelsweep/format/rate_text.h"

namespace kernelsweep {
namespace {

TEST(RateText, ThreeSignificantDigitsAndAPrefix) {
    const struct {
        std::uint64_t items;
        double seconds;
        const char* text;
    } cases[] = {
        {118575, 1.0, "119 k items/s"},                                // six digits of false precision before
        {23412345, 1.0, "23.4 M items/s"}, {850, 1.0, "850 items/s"},  // no prefix below a thousand
        {3, 2.0, "1.50 items/s"},                                      // trailing zeros kept: still three digits
        {999700, 1.0, "1.00 M items/s"},                               // rounding up to the next prefix
        {99960, 1.0, "100 k items/s"},                                 // rounding up to three whole digits
        {64, 0.001657, "38.6 k items/s"},  {1, 1e-12, "1.00 T items/s"}, {0, 1.0, "0 items/s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rateText(c.items, c.seconds), c.text) << c.items << " in " << c.seconds;
    EXPECT_EQ(rateText(100, 0), "") << "no time, no rate";
}

TEST(RateText, ForLaunches) {
    const struct {
        std::uint64_t items;
        double seconds;
        std::size_t launches;
        const char* text;
    } cases[] = {
        {4161, 0.5, 1, "8.32 k items/s"},
        {4161, 0.000007, 1, "594 M items/s (overhead-dominated)"},  // a launch of 7 us
        {4000, 0.0018, 2, "2.22 M items/s (overhead-dominated)"},   // 0.9 ms a launch
        {4000, 0.0022, 2, "1.82 M items/s"},
        {0, 0.5, 1, ""},  // nothing produced: no rate at all
        {100, 0, 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(launchRateText(c.items, c.seconds, c.launches), c.text) << c.items << " in " << c.seconds;
}

TEST(RateText, NanosecondRounding) {
    EXPECT_EQ(nanosecondRounded(0.0022726070000000003), 0.002272607);
    EXPECT_EQ(nanosecondRounded(1.0000000004), 1.0);
    EXPECT_EQ(nanosecondRounded(0), 0.0);
}

}  // namespace
}  // namespace kernelsweep
