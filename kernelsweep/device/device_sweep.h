#pragma once
// The device side of kernelsweep, as the rest of the program sees it.
//
// All OpenCL work happens in worker processes: one per device, each started
// as a fresh execution of this program (never a fork of a process that has
// used OpenCL), so that a kernel that crashes or hangs takes its worker with
// it and not the sweep. The parent talks to the workers over a socket pair and
// calls no OpenCL function itself (the device list of --list aside, which
// exits right after).
//
// Use: DeviceSweep::open() starts the workers, builds the source and reports
// the devices; check the slices against their limits; then run() sends the
// slices to every device's worker and hands each finished slice back, on the
// calling thread, as it arrives.
//
// The program's main() must call runWorkerIfAsked() (worker_main.h) first
// thing: a worker is this program started with the hidden worker arguments.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernelsweep/device/sweep_devices.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

class DeviceSweep : public SweepDevices {
  public:
    // Starts the workers for the devices the selection names and builds the source
    // on each. On failure returns null and says why in failure.
    static std::unique_ptr<DeviceSweep> open(const SweepSetup& setup, SetupReport& failure);

    // The devices, in the order of their worker slots.
    const std::vector<DeviceInfo>& devices() const override;

    // Runs every slice, in order, on every device (the devices concurrently).
    // A slice whose worker crashes or exceeds the time limit, or whose device may
    // have lost the context, comes back with error set, and a fresh worker goes
    // on with the next slice. When stop becomes true,
    // no further slice starts; slices in progress finish and are handed back.
    // When quit becomes true, the workers of the slices in progress are ended
    // at once (those slices are not handed back) and run() returns.
    // Returns false when stopped before every slice had finished. onTick, when
    // given, is called on the calling thread when the slices start and then at
    // least every kTickSeconds while they run (a progress display's heartbeat),
    // and at once when a signal interrupts the wait; onProgress with each
    // worker's progress message (how far its slice is).
    bool run(const std::vector<SliceRequest>& slices, const CacheSource& caches, const SliceCallback& onSlice,
             const std::atomic<bool>* stop = nullptr, const std::function<void()>& onTick = {},
             const ProgressCallback& onProgress = {}, const std::atomic<bool>* quit = nullptr) override;

    static constexpr double kTickSeconds = 0.25;

    // Runs slices on one device alone, in a fresh worker (a fresh program and
    // context, so nothing an earlier launch left in the program reaches them),
    // and ends that worker afterwards, so that the next run starts fresh too.
    // onSlice gets the index into slices. Returns false when stopped early.
    bool runAlone(std::size_t deviceSlot, const std::vector<SliceRequest>& slices, const CacheSource& caches,
                  const SliceCallback& onSlice, const std::atomic<bool>* stop = nullptr) override;

    ~DeviceSweep() override;

  private:
    struct Impl;
    explicit DeviceSweep(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kernelsweep
