#pragma once
// The parent's side of Search launches on one device: a worker process (this
// program again, as for the item sweep) that builds the source, holds the
// dataset once it has been sent, and runs one launch per request. A launch
// waits with the sweep's time limit, which every progress message restarts;
// a worker that crashes or hangs fails its launch, and the next launch starts
// a fresh one, to which the dataset goes again.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernelsweep/device/worker_messages.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

class WorkerProcess;

// Which dataset a worker holds.
struct DatasetKey {
    SearchDatasetChoice choice;
    bool operator==(const DatasetKey& other) const {
        return choice.items == other.choice.items && choice.synthetic == other.choice.synthetic &&
               choice.cache.epoch == other.choice.cache.epoch && choice.cache.items == other.choice.cache.items;
    }
};

// The dataset's items as bytes, when a worker needs them (not for a synthetic one).
using DatasetBytes = std::function<std::vector<std::uint8_t>()>;

class SearchWorker {
  public:
    // Starts the worker for device deviceSlot of the setup's selection and
    // builds the source; null with the reason in report when it cannot.
    static std::unique_ptr<SearchWorker> open(const SweepSetup& setup, std::uint32_t deviceSlot, SetupReport& report);
    ~SearchWorker();

    const DeviceInfo& device() const { return device_; }
    // How many devices the selection names (this worker uses one of them).
    std::size_t selectedDevices() const { return selected_; }

    // One launch. The dataset goes along when the worker does not hold it.
    SearchFoundMessage launch(SearchLaunchMessage message, const DatasetKey& dataset, const DatasetBytes& bytes);

  private:
    SearchWorker(SweepSetup setup, std::uint32_t deviceSlot);
    bool start(SetupReport& report);
    // Waits for the next frame that is not a progress message, each wait
    // bounded by seconds; false with why in error when the worker is lost.
    bool awaitFrame(wire::Frame& frame, double seconds, std::string& error);

    SweepSetup setup_;
    std::uint32_t deviceSlot_;
    std::unique_ptr<WorkerProcess> worker_;
    DeviceInfo device_;
    std::size_t selected_ = 0;
    bool holdsDataset_ = false;
    DatasetKey held_;
};

}  // namespace kernelsweep
