// Durations and memory sizes: the report, the time limit of a lost run and
// --list print them through these two functions, so their edges are here.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kernelsweep/format/quantity_text.h"

namespace kernelsweep {
namespace {

struct SecondsCase {
    double seconds;
    const char* text;
};

TEST(SecondsText, MicrosecondsWithoutTrailingZerosAndTheUnit) {
    const SecondsCase cases[] = {
        {0.001657, "0.001657 s"},  // a short launch keeps every measured digit
        {0.5, "0.5 s"},
        {3, "3 s"},  // a whole time limit reads as typed
        {2.5, "2.5 s"},
        {300, "300 s"},
        {0.0000004, "0 s"},  // below a microsecond, not "0.000000"
        {0.0000016, "0.000002 s"},
        {12345.678901, "12345.678901 s"},
    };
    for (const SecondsCase& c : cases)
        EXPECT_EQ(secondsText(c.seconds), c.text) << c.seconds;
}

struct MemoryCase {
    std::uint64_t bytes;
    const char* text;
};

TEST(MemoryText, LargestBinaryUnitAtLeastOneWithOneDecimalUnlessWhole) {
    constexpr std::uint64_t KiB = 1024, MiB = KiB << 10, GiB = MiB << 10;
    const MemoryCase cases[] = {
        {0, "0 B"},
        {512, "512 B"},
        {KiB - 1, "1023 B"},
        {KiB, "1 KiB"},  // the unit changes exactly at the power of two
        {64 * KiB, "64 KiB"},
        {MiB + MiB / 2, "1.5 MiB"},
        {8 * GiB, "8 GiB"},
        {22057 * MiB, "21.5 GiB"},  // the stand-in's global memory
        {GiB - 1, "1024 MiB"},      // rounds up in its unit, never to the next one's "1.0"
        {std::uint64_t{5} << 50, "5 PiB"},
        {~std::uint64_t{0}, "16 EiB"},
    };
    for (const MemoryCase& c : cases)
        EXPECT_EQ(memoryText(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace kernelsweep
