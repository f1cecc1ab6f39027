#pragma once
// The devices of a sweep as the session sees them: what they are, a run of
// slices on all of them, and a run of slices on one alone. DeviceSweep is
// the real one (worker processes over OpenCL); the session's tests put a
// device of their own behind the same calls. No OpenCL here.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

// Gives the bytes of a Cache (Items of 64 bytes). Called on the calling thread of
// run(); the buffer must stay valid and unchanged until run() returns.
using CacheSource = std::function<const std::vector<std::uint8_t>&(const CacheChoice&)>;

// Called once per finished slice, on the calling thread of run().
using SliceCallback = std::function<void(std::size_t deviceSlot, std::size_t sliceIndex, SliceOutcome&& outcome)>;

// Called as a device's worker says how far its slice is (before each step
// that may take long), on the calling thread of run().
using ProgressCallback =
    std::function<void(std::size_t deviceSlot, std::size_t sliceIndex, const SliceProgress& progress)>;

class SweepDevices {
  public:
    virtual ~SweepDevices() = default;

    // The devices, in the order of their slots.
    virtual const std::vector<DeviceInfo>& devices() const = 0;

    // Runs every slice, in order, on every device, and hands each finished
    // slice back. When stop becomes true no further slice starts; when quit
    // becomes true the slices in progress are abandoned too (never handed
    // back) and run() returns at once. Returns false when stopped before every
    // slice had finished. onTick, when given, is called when the slices start
    // and then now and then while they run; onProgress, when given, as a
    // slice in progress moves on.
    virtual bool run(const std::vector<SliceRequest>& slices, const CacheSource& caches, const SliceCallback& onSlice,
                     const std::atomic<bool>* stop, const std::function<void()>& onTick,
                     const ProgressCallback& onProgress, const std::atomic<bool>* quit) = 0;

    // Runs slices on one device alone, with nothing an earlier launch left
    // behind; onSlice gets the index into slices. Returns false when stopped early.
    virtual bool runAlone(std::size_t deviceSlot, const std::vector<SliceRequest>& slices, const CacheSource& caches,
                          const SliceCallback& onSlice, const std::atomic<bool>* stop) = 0;
};

// Opens the devices a setup names and builds its source on them; null with
// the reason in failure when they cannot get ready.
using DeviceOpener = std::function<std::unique_ptr<SweepDevices>(const SweepSetup& setup, SetupReport& failure)>;

}  // namespace kernelsweep
