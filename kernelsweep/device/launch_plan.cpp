#include "kernelsweep/device/launch_plan.h"

#include <algorithm>

#include "refhash/dataset_item.h"

namespace kernelsweep {

using refhash::kItemBytes;

bool planLaunches(std::uint64_t count, std::uint32_t localSize, std::uint64_t maxAllocBytes,
                  std::uint64_t globalMemBytes, std::uint64_t cacheBytes, LaunchPlan& plan, std::string& reason) {
    plan = LaunchPlan{};
    // The spare work-items of a rounded-up last group are fewer than a group,
    // so a guard of one group holds everything a kernel without a bounds
    // check writes past the items.
    plan.guardItems = localSize;

    const std::uint64_t besideCache = globalMemBytes > cacheBytes ? globalMemBytes - cacheBytes : 0;
    const std::uint64_t bufferItemsFit = std::min(maxAllocBytes, besideCache) / kItemBytes;
    const std::uint64_t wholeGroups = bufferItemsFit > localSize ? (bufferItemsFit - localSize) / localSize : 0;
    if (wholeGroups == 0) {
        reason = "the device cannot hold one work-group of " + std::to_string(localSize) +
                 " items and its guard zone beside the Cache (largest allocation " + std::to_string(maxAllocBytes) +
                 " bytes, global memory " + std::to_string(globalMemBytes) + " bytes, Cache " +
                 std::to_string(cacheBytes) + " bytes)";
        return false;
    }
    plan.itemsPerLaunch = std::min(count, wholeGroups * localSize);
    plan.launches = (count + plan.itemsPerLaunch - 1) / plan.itemsPerLaunch;
    plan.bufferItems = plan.itemsPerLaunch + plan.guardItems;
    return true;
}

}  // namespace kernelsweep
