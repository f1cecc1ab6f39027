// The windows of nonces the host hashes in full over a long search range.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernelsweep/check/verified_windows.h"

namespace kernelsweep {
namespace {

// Multiples of this are where a nonce's low 32 bits wrap, so each one gets a window of its own.
constexpr std::uint64_t k32 = std::uint64_t{1} << 32;
// The largest nonce; a range that ends here has an end, one past it, that does not fit in 64 bits.
constexpr std::uint64_t kTop = ~std::uint64_t{0};

// Windows sit at the range's start and end, on each side of every launch boundary and every
// multiple of 2^32, clipped to the range and merged where they touch. Example "two launches": the
// boundary at 2^19 yields 100 before and 100 after, so {2^19-100, 200}. Example "near the start":
// the crossing's window k32-100..k32+100 is clipped to start at k32-30 and merges with the start
// window, so {k32-30, 130}.
TEST(VerifiedWindows, LaunchEndsAndCrossingsOf2To32) {
    struct Case {
        std::string name;
        NonceSpan range;
        std::uint64_t launchNonces;
        std::uint64_t window;
        std::vector<NonceSpan> expected;
    };
    const std::vector<Case> cases = {
        {"one launch", {1000, 1u << 20}, 1u << 20, 100, {{1000, 100}, {1000 + (1u << 20) - 100, 100}}},
        {"two launches: their ends meet in one window",
         {0, 1u << 20},
         1u << 19,
         100,
         {{0, 100}, {(1u << 19) - 100, 200}, {(1u << 20) - 100, 100}}},
        {"a last launch shorter than the window",
         {0, 1050},
         1000,
         100,
         {{0, 100}, {900, 150}}},
        {"a crossing of 2^32 inside a launch",
         {k32 - 5000, 20000},
         20000,
         100,
         {{k32 - 5000, 100}, {k32 - 100, 200}, {k32 + 15000 - 100, 100}}},
        {"a crossing near the start: its window clipped and merged",
         {k32 - 30, 10000},
         10000,
         100,
         {{k32 - 30, 130}, {k32 - 30 + 10000 - 100, 100}}},
        {"two crossings", {k32 - 10, 2 * k32}, 2 * k32, 10, {{k32 - 10, 20}, {2 * k32 - 10, 20}, {3 * k32 - 20, 10}}},
        {"windows that cover a short range are the range", {7, 150}, 150, 100, {{7, 150}}},
        {"up to the last nonce", {kTop - 999, 1000}, 500, 10,
         {{kTop - 999, 10}, {kTop - 509, 20}, {kTop - 9, 10}}},
        {"a crossing of a high Word past 2^63",
         {0xFFFFFFFEFFFFFFF0ull, 0x20},
         0x20,
         4,
         {{0xFFFFFFFEFFFFFFF0ull, 4}, {0xFFFFFFFEFFFFFFFCull, 8}, {0xFFFFFFFF0000000Cull, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Arguments are the range, the nonces per launch and the window width.
        const std::vector<NonceSpan> windows = verifiedWindows(c.range, c.launchNonces, c.window);
        // The size is asserted first so that the loop below never indexes past expected.
        ASSERT_EQ(windows.size(), c.expected.size());
        for (std::size_t i = 0; i < windows.size(); ++i) {
            EXPECT_EQ(windows[i].first, c.expected[i].first) << i;
            EXPECT_EQ(windows[i].count, c.expected[i].count) << i;
        }
    }
}

TEST(VerifiedWindows, WithinALaunch) {
    const std::vector<NonceSpan> windows = {{0, 100}, {900, 200}, {kTop - 9, 10}};
    EXPECT_EQ(windowsWithin(windows, {950, 1000}), (std::vector<NonceSpan>{{950, 150}}));
    EXPECT_EQ(windowsWithin(windows, {50, 900}), (std::vector<NonceSpan>{{50, 50}, {900, 50}}));
    EXPECT_EQ(windowsWithin(windows, {kTop - 4, 5}), (std::vector<NonceSpan>{{kTop - 4, 5}}));
    EXPECT_TRUE(windowsWithin(windows, {200, 600}).empty());
    EXPECT_EQ(windowNonces(windows), 310u);
}

}  // namespace
}  // namespace kernelsweep
