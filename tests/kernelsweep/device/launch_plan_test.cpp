// How a range is cut into launches that fit beside the Cache.

#include "kernelsweep/device/launch_plan.h"

#include <gtest/gtest.h>

namespace {

// Both shifts fit in 32-bit unsigned before they widen, and because the constants are 64-bit,
// products such as 4 * GiB or 512 * GiB are computed in 64 bits.
constexpr std::uint64_t MiB = 1u << 20;
constexpr std::uint64_t GiB = 1u << 30;

// Limits are in bytes at 64 bytes per item, while itemsPerLaunch and launches are the expected
// plan; the refusal cases leave those two at zero.
struct PlanCase {
    const char* name;
    std::uint64_t count;
    std::uint32_t localSize;
    std::uint64_t maxAlloc;
    std::uint64_t globalMem;
    std::uint64_t cacheBytes;
    std::uint64_t itemsPerLaunch;
    std::uint64_t launches;
};

// Items are 64 bytes; the guard is one work-group of items.
const PlanCase kFitting[] = {
    {"one group in one launch", 64, 64, GiB, 4 * GiB, 790080, 64, 1},
    {"partial last group", 4161, 64, GiB, 4 * GiB, 790080, 4161, 1},
    {"whole 2^32 range on a large device", 1ull << 32, 256, 512 * GiB, 2048 * GiB, 16 * MiB, 1ull << 32, 1},
    // 1 MiB allocations hold 16384 items: 16320 for items and 64 for the guard.
    {"allocation limit splits", 40000, 64, MiB, GiB, 16 * MiB, 16320, 3},
    {"split exactly at a launch boundary", 32640, 64, MiB, GiB, 16 * MiB, 16320, 2},
    // Global memory less the Cache leaves 2 MiB: 32768 items, 32512 + guard 256.
    {"global memory beside the Cache splits", 100000, 256, GiB, 18 * MiB, 16 * MiB, 32512, 4},
    // Room for 131 items at local 64: 64 items + 64 guard, one whole group.
    {"room for one group only", 200, 64, 131 * 64, GiB, 0, 64, 4},
};

TEST(LaunchPlan, CutsRangesIntoWholeGroupsThatFitWithTheirGuard) {
    for (const PlanCase& c : kFitting) {
        SCOPED_TRACE(c.name);
        kernelsweep::LaunchPlan plan;
        std::string reason;
        ASSERT_TRUE(
            kernelsweep::planLaunches(c.count, c.localSize, c.maxAlloc, c.globalMem, c.cacheBytes, plan, reason))
            << reason;
        EXPECT_EQ(plan.guardItems, c.localSize);
        EXPECT_EQ(plan.itemsPerLaunch, c.itemsPerLaunch);
        EXPECT_EQ(plan.launches, c.launches);
        // Each launch's buffer holds its items plus one work-group of guard items, so 16320 items
        // at local 64 need 16384 items, which is exactly 1 MiB.
        EXPECT_EQ(plan.bufferItems, c.itemsPerLaunch + c.localSize);
        EXPECT_LE(plan.bufferItems * 64, c.maxAlloc);
        // The buffer must fit in what global memory leaves beside the Cache, not just under the
        // allocation limit.
        EXPECT_LE(plan.bufferItems * 64 + c.cacheBytes, c.globalMem);
        // These two checks together pin launches to ceil(count / itemsPerLaunch): for 40000 items
        // at 16320 per launch, 32640 < 40000 <= 48960, so 3 launches.
        EXPECT_GE(plan.launches * plan.itemsPerLaunch, c.count);
        EXPECT_LT((plan.launches - 1) * plan.itemsPerLaunch, c.count);
        if (plan.launches > 1) {
            // Only split plans need whole groups per launch; a single launch may end on a partial
            // group, as 4161 items at local 64 does.
            EXPECT_EQ(plan.itemsPerLaunch % c.localSize, 0u);
        }
    }
}

TEST(LaunchPlan, RefusesDevicesWithoutRoomForOneGroupAndItsGuard) {
    const PlanCase kTooSmall[] = {
        {"allocation of 127 items at local 64", 64, 64, 127 * 64, GiB, 0, 0, 0},
        {"Cache fills global memory", 64, 64, GiB, 16 * MiB, 16 * MiB, 0, 0},
        {"Cache larger than global memory", 64, 64, GiB, 8 * MiB, 16 * MiB, 0, 0},
    };
    for (const PlanCase& c : kTooSmall) {
        SCOPED_TRACE(c.name);
        kernelsweep::LaunchPlan plan;
        std::string reason;
        EXPECT_FALSE(
            kernelsweep::planLaunches(c.count, c.localSize, c.maxAlloc, c.globalMem, c.cacheBytes, plan, reason));
        // The reason must name the group size, which is 64 in each refusal case.
        EXPECT_NE(reason.find("one work-group of 64 items"), std::string::npos) << reason;
    }
}

}  // namespace
