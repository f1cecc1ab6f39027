#pragma once
// Where a sweep runs: the host's name and, under Slurm, the job, the array
// task and the GPUs the scheduler assigned. Read from the environment once,
// at the start; written into every report so that results from many nodes
// can be put together again.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kernelsweep {

// What Slurm told the job; every field empty outside Slurm.
struct SchedulerPlacement {
    std::string jobId;               // SLURM_JOB_ID
    std::string arrayJobId;          // SLURM_ARRAY_JOB_ID
    std::string arrayTaskId;         // SLURM_ARRAY_TASK_ID
    std::string jobGpus;             // SLURM_JOB_GPUS: the node's GPU indices given to the job
    std::string rocrVisibleDevices;  // ROCR_VISIBLE_DEVICES: what AMD's runtime will show
    std::string gpuDeviceOrdinal;    // GPU_DEVICE_ORDINAL

    bool underScheduler() const { return !jobId.empty(); }
    // The GPUs assigned, in the order the runtime numbers them: AMD's runtime
    // shows the ROCR_VISIBLE_DEVICES list as devices 0, 1, ...; without it the
    // other two lists say the same thing. Empty when nothing was assigned.
    std::vector<std::string> assignedGpus() const;
};

struct RunPlacement {
    std::string host;       // gethostname(); empty when it fails
    std::string startedAt;  // when the sweep started, UTC, ISO 8601 ("2026-12-15T18:04:05Z")
    SchedulerPlacement scheduler;
};

using EnvironmentLookup = std::function<const char*(const char*)>;

// The placement from an environment (std::getenv by default) and the host name given.
RunPlacement placementFrom(const EnvironmentLookup& lookup, const std::string& host);

// The placement of this process, started now.
RunPlacement currentPlacement();

// "2026-12-15T18:04:05Z" for seconds since 1970, and back (false for text of another form).
std::string isoTime(std::int64_t epochSeconds);
bool parseIsoTime(const std::string& text, std::int64_t& epochSeconds);

}  // namespace kernelsweep
