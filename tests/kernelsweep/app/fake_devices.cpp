/*
 * Fake sweep devices over a FakeRig the test owns. The opener records the setup, fails when the
 * rig holds a failure, and fills each device's kernel figures in setup order, then returns a
 * FakeDevices that answers every slice at once on the host. Each slice's items come from refhash
 * over the cache the caller supplies and pass through simulate with the kernel's fault. Every
 * slice is logged in the rig for the test to inspect. The rig is held by reference, so it must
 * outlive both the opener and the devices.
 */
#include "fake_devices.h"

#include <algorithm>

#include "refhash/dataset_item.h"

namespace kernelsweep::testing {
namespace {

class FakeDevices : public SweepDevices {
  public:
    explicit FakeDevices(FakeRig& rig) : rig_(rig) {}

    const std::vector<DeviceInfo>& devices() const override { return rig_.devices; }

    bool run(const std::vector<SliceRequest>& slices, const CacheSource& caches, const SliceCallback& onSlice,
             const std::atomic<bool>* stop, const std::function<void()>& onTick, const ProgressCallback&,
             const std::atomic<bool>*) override {
        // onTick is called once, before any slice; the progress callback and the last flag are
        // ignored.
        if (onTick) onTick();
        std::size_t done = 0;
        // Slices run in order, each on every device slot in turn, so slicesRun holds one entry per
        // slot. The stop flag is checked only between slices, so a slice that has started comes
        // back from every slot.
        for (std::size_t k = 0; k < slices.size(); ++k) {
            if (stop && stop->load()) return false;
            for (std::size_t slot = 0; slot < rig_.devices.size(); ++slot) {
                rig_.slicesRun.push_back(slices[k]);
                onSlice(slot, k, launch(slices[k], caches(slices[k].cache), false));
                // done counts every slot's result. With stopAfterSlices 1 on two slots, the flag
                // is set after the first result and the second slot's result still comes back;
                // with 0 the count never matches, so the flag is never set.
                if (rig_.stop && ++done == rig_.stopAfterSlices) rig_.stop->store(true);
            }
        }
        return true;
    }

    bool runAlone(std::size_t deviceSlot, const std::vector<SliceRequest>& slices, const CacheSource& caches,
                  const SliceCallback& onSlice, const std::atomic<bool>* stop) override {
        for (std::size_t k = 0; k < slices.size(); ++k) {
            if (stop && stop->load()) return false;
            rig_.slicesAlone.push_back(slices[k]);
            onSlice(deviceSlot, k, launch(slices[k], caches(slices[k].cache), true));
        }
        return true;
    }

  private:
    SliceOutcome launch(const SliceRequest& slice, const std::vector<std::uint8_t>& cache, bool alone) const {
        const auto found = rig_.kernels.find(slice.kernel);
        // A kernel the rig does not name gets a default FakeKernel: no fault, no error, and the
        // global cache space its constructor sets.
        const FakeKernel kernel = found == rig_.kernels.end() ? FakeKernel{} : found->second;
        SliceOutcome outcome;
        outcome.kernelFigures = kernel.figures;
        if (!kernel.error.empty()) {
            outcome.error = kernel.error;
            outcome.failure = kernel.failure;
            return outcome;
        }
        const std::uint32_t cacheItems = slice.cache.items;
        const ItemSource right = [&](std::uint32_t index, std::uint32_t* out) {
            refhash::deriveItem(cache.data(), cacheItems, index, out);
        };
        // The wrong item is the right one with all 16 words inverted, so every word of it differs.
        const ItemSource wrong = [&](std::uint32_t index, std::uint32_t* out) {
            right(index, out);
            for (int w = 0; w < 16; ++w)
                out[w] = ~out[w];
        };
        // A fault marked onlyInSweep is dropped when the slice is repeated alone, so the repeat
        // comes back right.
        const Fault fault = alone && kernel.onlyInSweep ? Fault::none : kernel.fault;
        SimulatedLaunch simulated = simulate(fault, slice.start, slice.count, slice.localSize, cacheItems, right, wrong);
        outcome.words = std::move(simulated.got);
        outcome.guard = std::move(simulated.guard);
        outcome.guardItems = simulated.guardItems;
        outcome.fillPattern = kFill;
        outcome.launchItems = {slice.count};
        // The kernel time is secondsPerItem times the items; for example 1e-6 s times 300 items
        // gives 0.0003 s.
        outcome.launchSeconds = {rig_.secondsPerItem * slice.count};
        return outcome;
    }

    FakeRig& rig_;
};

}  // namespace

DeviceOpener fakeDevices(FakeRig& rig) {
    return [&rig](const SweepSetup& setup, SetupReport& failure) -> std::unique_ptr<SweepDevices> {
        rig.setup = setup;
        if (rig.failure.failure != SetupFailure::none) {
            failure = rig.failure;
            return nullptr;
        }
        for (DeviceInfo& device : rig.devices) {
            device.kernels.clear();
            for (const std::string& kernel : setup.kernels) {
                const auto found = rig.kernels.find(kernel);
                // The figures follow the order of setup.kernels, one entry per requested kernel,
                // with default figures for any kernel the rig does not name.
                device.kernels.push_back(found == rig.kernels.end() ? FakeKernel{}.figures : found->second.figures);
            }
        }
        return std::make_unique<FakeDevices>(rig);
    };
}

DeviceInfo fakeDevice(unsigned index, unsigned computeUnits) {
    DeviceInfo device;
    device.index = index;
    device.name = "fake " + std::to_string(index);
    device.platformName = "fake platform";
    device.maxAllocBytes = std::uint64_t{1} << 30;
    device.globalMemBytes = std::uint64_t{4} << 30;
    device.maxWorkGroupSize = 1024;
    device.computeUnits = computeUnits;
    device.localMemBytes = 65536;
    device.maxConstantBytes = 65536;
    return device;
}

}  // namespace kernelsweep::testing
