#pragma once
// Who set the pace of a sweep: the host deriving its items, or the devices.
// The host derives on a thread of its own while the devices work; a device
// whose slice comes back before the host has derived its items waits, and the
// host waits when it is a memory budget ahead of the devices or done.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernelsweep/check/run_record.h"

namespace kernelsweep {

// Items a device checked and the kernel time they took, over its runs that produced items.
struct DeviceWork {
    std::size_t deviceSlot = 0;
    std::uint64_t items = 0;
    double kernelSeconds = 0;

    double rate() const { return kernelSeconds > 0 ? static_cast<double>(items) / kernelSeconds : 0; }
};

struct SweepPace {
    double devicesWaited = 0;     // seconds the devices' results waited for the host's items
    double cacheWaited = 0;       // seconds the devices waited for the host to build a Cache
    double hostWaited = 0;        // seconds the host had nothing to derive until the devices caught up
    std::uint64_t hostItems = 0;  // items the host derived, and the seconds it took
    double hostSeconds = 0;
    unsigned hostCores = 0;           // threads the host derives with
    std::vector<DeviceWork> devices;  // one per device slot

    // The devices waited longer for the host (its items and Caches) than the host for them.
    bool hostBound() const { return devicesWaited + cacheWaited > hostWaited; }
    // Of the devices' wait, the Caches' builds took the larger part.
    bool cacheBound() const { return hostBound() && cacheWaited > devicesWaited; }
    // The Caches' wait is worth a line of its own when it decided the pace, or
    // when it reaches kNoticeableCacheWait: a generated Cache of the battery
    // builds in milliseconds, which tells a reader nothing, while an epoch's
    // takes about 0.4 s here, long enough to be taken for the items' wait.
    static constexpr double kNoticeableCacheWait = 0.1;
    bool cacheWaitMatters() const { return cacheBound() || cacheWaited >= kNoticeableCacheWait; }
    double hostRate() const { return hostSeconds > 0 ? static_cast<double>(hostItems) / hostSeconds : 0; }
};

// Per device slot (0..deviceCount-1), the items and kernel time of its records without an error.
std::vector<DeviceWork> deviceWork(const std::vector<RunRecord>& records, std::size_t deviceCount);

}  // namespace kernelsweep
