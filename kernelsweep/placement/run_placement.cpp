/*
 * Reads the host name and Slurm variables through an injected lookup. This lets placementFrom take
 * any environment, while currentPlacement uses std::getenv and stamps the start time. isoTime and
 * parseIsoTime convert between epoch seconds and the UTC text kept in startedAt.
 */
#include "kernelsweep/placement/run_placement.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kernelsweep {
namespace {

std::string valueOf(const EnvironmentLookup& lookup, const char* name) {
    const char* value = lookup(name);
    return value ? value : "";
}

// Splits on commas and drops empty pieces: "0,,2" gives 0 and 2, and an empty text gives none.
// Looping while begin <= size still takes the piece after the last comma.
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
    // The first nonempty list wins: ROCR_VISIBLE_DEVICES, then GPU_DEVICE_ORDINAL, then
    // SLURM_JOB_GPUS.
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
    // The buffer is zeroed and one byte is held back, so the name stays terminated even when
    // gethostname truncates it.
    const std::string host = gethostname(name, sizeof name - 1) == 0 ? name : "";
    RunPlacement placement = placementFrom([](const char* variable) { return std::getenv(variable); }, host);
    placement.startedAt = isoTime(static_cast<std::int64_t>(std::time(nullptr)));
    return placement;
}

std::string isoTime(std::int64_t epochSeconds) {
    const std::time_t seconds = static_cast<std::time_t>(epochSeconds);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

bool parseIsoTime(const std::string& text, std::int64_t& epochSeconds) {
    std::tm utc{};
    char zone = 0;
    int consumed = 0;
    // %n counts the characters read, so any trailing text is refused. The literal Z must close the
    // text, so a numeric offset is refused too.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &utc.tm_hour,
                    &utc.tm_min, &utc.tm_sec, &zone, &consumed) != 7 ||
        zone != 'Z' || static_cast<std::size_t>(consumed) != text.size())
        return false;
    // struct tm counts years from 1900 and months from 0, and timegm reads the result as UTC.
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    epochSeconds = static_cast<std::int64_t>(timegm(&utc));
    return true;
}

}  // namespace kernelsweep
