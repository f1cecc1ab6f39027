/*
 * Totals, for each device slot, the items checked and kernel seconds of its runs that produced
 * items, which gives each device's rate.
 */
#include "kernelsweep/check/sweep_pace.h"

namespace kernelsweep {

std::vector<DeviceWork> deviceWork(const std::vector<RunRecord>& records, std::size_t deviceCount) {
    std::vector<DeviceWork> work(deviceCount);
    for (std::size_t slot = 0; slot < deviceCount; ++slot)
        work[slot].deviceSlot = slot;
    for (const RunRecord& record : records) {
        // A slot out of range would index past work, and an errored run checked no items.
        if (record.deviceSlot >= deviceCount || !record.error.empty()) continue;
        work[record.deviceSlot].items += record.tally.checked;
        work[record.deviceSlot].kernelSeconds += record.kernelSeconds;
    }
    return work;
}

}  // namespace kernelsweep
