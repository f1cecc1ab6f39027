#pragma once
// A sweep's runs: every pass, kernel and scenario, each cut into slices of at
// most a million items. A slice is one SliceRequest for the device side, so the
// Words read back and the host's reference of one slice are all that is held
// at a time, whatever the range (up to 2^32 items, 256 GiB of Words).
//
// The slices go slice-major: for each piece of a scenario's range, every pass
// and, within a pass, every kernel, before the next piece. So the host's items
// of one piece serve every kernel and pass while they are in memory, and are
// derived once; the Cache stays on a device for the whole scenario.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernelsweep/plan/scenarios.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

// Items per slice when the range is larger: 64 MiB of Words read back, a few
// milliseconds on a GPU and the longest wait for a SIGINT to take effect
// (about 20 s on a CPU device through PoCL).
constexpr std::uint32_t kSliceItems = 1u << 20;

// The work-group size one kernel runs one scenario at.
struct RunLocalSize {
    std::uint32_t size = 0;
    bool declaredByKernel = false;  // the kernel's reqd_work_group_size chose it
    // Not empty: the scenario's exact launch is one the kernel's declaration
    // forbids; the run fails with this reason and has no slices.
    std::string refusal{};
};

// A scenario that takes its launch exactly runs at its own size, refused to a
// kernel that declares another; otherwise a kernel that declares
// reqd_work_group_size (declaredSize > 0) runs at that size; a scenario whose
// local size is a ceiling runs at limit when that is smaller (limit 0: none
// known); the others at their own.
RunLocalSize localSizeFor(const Scenario& scenario, std::uint64_t declaredSize, std::uint64_t limit);

// How a run's program is built: with the user's options as given, with the
// AMD targets' prelude in front of the source, or rebuilt so that the
// simulator can run it.
enum class BuildVariant { plain, amdPrelude, simulatorRebuild };

// The local size of each kernel (by its place among the sweep's kernels) in each scenario.
using LocalSizeRule = std::function<RunLocalSize(const Scenario&, std::size_t kernel)>;

// One pass of one kernel over one scenario: one run line.
struct PlannedRun {
    std::string kernel;          // its name, for the lines and documents
    std::size_t kernelIndex = 0;  // its place among the sweep's kernels, which per-kernel lists follow
    std::size_t scenario = 0;    // index into the plan's scenarios
    unsigned pass = 0;           // 0-based
    std::size_t sliceCount = 0;  // its slices (the sweep's slices of this run, see runOfSlice)
    RunLocalSize local;          // the shape of its launches: every reader takes the local size from here
    BuildVariant build = BuildVariant::plain;
    // The AMD target whose macros the prelude before the source defines
    // ("gfx900"); empty: the source as it is.
    std::string macros{};
    // The sub-group size the prelude emulates for the kernel (the macros'
    // wave size); 0: the kernel makes no sub-group calls, or no prelude.
    unsigned subGroupSize = 0;
};

struct SweepPlan {
    std::vector<Scenario> scenarios;
    std::vector<PlannedRun> runs;               // by scenario, then pass, then kernel
    std::vector<SliceRequest> slices;           // in the order they run: slice-major (see above)
    std::vector<std::size_t> runOfSlice;        // the run each sliceIndex belongs to
    std::vector<HostRange> hostRanges;          // the ranges the host derives, in the order slices need them
    std::vector<std::size_t> hostRangeOfSlice;  // the host range each sliceIndex is checked against
};

// Plans the runs. sliceItems (>= 1) is rounded down to a multiple of each
// scenario's local size (at least one work-group), so that every slice but
// the last is made of whole work-groups. Scenarios over the same Cache and
// range, cut the same way, share their host ranges and run side by side.
// With repeat >= 2 the first slice of each kernel on each scenario asks for
// a warm-up launch. Each run's launches take the local size the rule gives
// (the scenario's without a rule); a kernel's declared size that does not
// divide the scenario's slices leaves a partial work-group at each slice's end.
// A run the rule refuses gets no slices.
SweepPlan planSweep(std::vector<Scenario> scenarios, const std::vector<std::string>& kernels, unsigned repeat,
                    std::uint32_t sliceItems = kSliceItems, const LocalSizeRule& localSize = nullptr);

// Puts more's runs, slices and host ranges after plan's; more is planned over
// plan's scenarios. Its host ranges come after plan's, so that its slices can
// run after all of plan's.
void appendPlan(SweepPlan& plan, const SweepPlan& more);

// The most slices a sweep plans (each is a small record, held for the whole sweep).
constexpr std::uint64_t kMaxPlannedSlices = 10'000'000;

// The slices planSweep would make, counted without making them.
std::uint64_t countSlices(const std::vector<Scenario>& scenarios, std::size_t kernels, unsigned repeat,
                          std::uint32_t sliceItems = kSliceItems);

// Items checked by the whole plan on one device.
std::uint64_t plannedItems(const SweepPlan& plan);

}  // namespace kernelsweep
