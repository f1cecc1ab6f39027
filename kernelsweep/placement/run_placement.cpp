#include "kernelsweep/placement/run_placement.h"

#include <unistd.h>

#include <cstdlib>

namespace kernelsweep {
namespace {

std::string valueOf(const EnvironmentLookup& lookup, const char* name) {
    const char* value = lookup(name);
    return value ? value : "";
}

std::vector<std::string> commaList(const std::string& text) {
    std::vector<std::string> items;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find(',', begin);
        if (end == std::string::npos) end = text.size();
        if (end > begin) items.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return items;
}

}  // namespace

std::vector<std::string> SchedulerPlacement::assignedGpus() const {
    for (const std::string* list : {&rocrVisibleDevices, &gpuDeviceOrdinal, &jobGpus})
        if (!list->empty()) return commaList(*list);
    return {};
}

RunPlacement placementFrom(const EnvironmentLookup& lookup, const std::string& host) {
    RunPlacement placement;
    placement.host = host;
    SchedulerPlacement& slurm = placement.scheduler;
    slurm.jobId = valueOf(lookup, "SLURM_JOB_ID");
    slurm.arrayJobId = valueOf(lookup, "SLURM_ARRAY_JOB_ID");
    slurm.arrayTaskId = valueOf(lookup, "SLURM_ARRAY_TASK_ID");
    slurm.jobGpus = valueOf(lookup, "SLURM_JOB_GPUS");
    slurm.rocrVisibleDevices = valueOf(lookup, "ROCR_VISIBLE_DEVICES");
    slurm.gpuDeviceOrdinal = valueOf(lookup, "GPU_DEVICE_ORDINAL");
    return placement;
}

RunPlacement currentPlacement() {
    char name[256] = {};
    const std::string host = gethostname(name, sizeof name - 1) == 0 ? name : "";
    return placementFrom([](const char* variable) { return std::getenv(variable); }, host);
}

}  // namespace kernelsweep
