#pragma once
// A sweep's runs: every pass, kernel and scenario, each cut into slices of at
// most a million items. A slice is one SliceRequest for the device side, so the
// Words read back and the host's reference of one slice are all that is held
// at a time, whatever the range (up to 2^32 items, 256 GiB of Words).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kernelsweep/plan/scenarios.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

// Items per slice when the range is larger: 64 MiB of Words read back, a few
// milliseconds on a GPU and the longest wait for a SIGINT to take effect
// (about 20 s on a CPU device through PoCL).
constexpr std::uint32_t kSliceItems = 1u << 20;

// One pass of one kernel over one scenario: one run line.
struct PlannedRun {
    std::string kernel;
    std::size_t scenario = 0;    // index into the plan's scenarios
    unsigned pass = 0;           // 0-based
    std::size_t firstSlice = 0;  // its slices: slices[firstSlice .. firstSlice + sliceCount - 1]
    std::size_t sliceCount = 0;
};

struct SweepPlan {
    std::vector<Scenario> scenarios;
    std::vector<PlannedRun> runs;         // pass by pass, scenario by scenario, kernel by kernel (one upload per Cache)
    std::vector<SliceRequest> slices;     // every slice of every run, in run order
    std::vector<std::size_t> runOfSlice;  // the run each sliceIndex belongs to
};

// Plans the runs. sliceItems (>= 1) is rounded down to a multiple of each
// scenario's local size (at least one work-group), so that every slice but
// the last is made of whole work-groups.
SweepPlan planSweep(std::vector<Scenario> scenarios, const std::vector<std::string>& kernels, unsigned repeat,
                    std::uint32_t sliceItems = kSliceItems);

// The most slices a sweep plans (each is a small record, held for the whole sweep).
constexpr std::uint64_t kMaxPlannedSlices = 10'000'000;

// The slices planSweep would make, counted without making them.
std::uint64_t countSlices(const std::vector<Scenario>& scenarios, std::size_t kernels, unsigned repeat,
                          std::uint32_t sliceItems = kSliceItems);

// Items checked by the whole plan on one device.
std::uint64_t plannedItems(const SweepPlan& plan);

}  // namespace kernelsweep
