#pragma once
// How a range of items is cut into launches that fit the device's memory
// beside the Cache, and how large the guard zone after the items is.

#include <cstdint>
#include <string>

namespace kernelsweep {

// The launches of one range.
struct LaunchPlan {
    std::uint32_t guardItems = 0;      // items of guard zone after each launch's items: one work-group
    std::uint64_t itemsPerLaunch = 0;  // items of every launch but the last (a multiple of the local size)
    std::uint64_t launches = 0;        // launches the range takes
    std::uint64_t bufferItems = 0;     // the result buffer: the largest launch's items plus the guard
};

// Plans count items (>= 1) at localSize (>= 1) for a device that allocates at
// most maxAllocBytes at once and holds globalMemBytes in all, cacheBytes of
// them taken by the Cache. Returns false with a reason when not even one
// work-group and its guard fit.
bool planLaunches(std::uint64_t count, std::uint32_t localSize, std::uint64_t maxAllocBytes,
                  std::uint64_t globalMemBytes, std::uint64_t cacheBytes, LaunchPlan& plan, std::string& reason);

}  // namespace kernelsweep
