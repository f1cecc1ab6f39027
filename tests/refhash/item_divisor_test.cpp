// The fast remainder against the divide instruction's, on the values where a
// reciprocal that is off by one shows first.

#include "refhash/item_divisor.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace refhash::detail;

namespace {

TEST(ItemDivisor, RemainderEqualsTheDivideInstructions) {
    const std::uint32_t divisors[] = {1,           2,           3,           7,           64,
                                      4096,        12345,       262139,      264179,      16777186,
                                      0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (std::uint32_t d : divisors) {
        const ItemDivisor divisor = makeItemDivisor(d);
        const std::uint32_t values[] = {0,     1,     d - 1,       d,           d + 1,       2 * d - 1,
                                        2 * d, 3 * d, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
        for (std::uint32_t v : values) {
            EXPECT_EQ(remainder(v, divisor), v % d) << v << " mod " << d;
        }
        // A stride through the whole 32-bit range.
        for (std::uint64_t v = 12345; v <= 0xFFFFFFFFu; v += 0x00FEDCBAu) {
            ASSERT_EQ(remainder(static_cast<std::uint32_t>(v), divisor), v % d) << v << " mod " << d;
        }
    }
}

}  // namespace
