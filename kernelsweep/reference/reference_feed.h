#pragma once
// The host's reference items of a sweep's slices, derived on a thread of
// their own (itself spreading each slice over every core) while the devices
// work. Slices are derived in order, ahead of the devices up to a memory
// budget; a consumer that waits for a slice beyond the budget makes the
// thread go on regardless, so a fast device never waits on a slow one.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "kernelsweep/reference/host_caches.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

using ReferenceItems = std::shared_ptr<const std::vector<std::uint32_t>>;

class ReferenceFeed {
  public:
    // Starts deriving slices in order; each slice is handed out `consumers` times.
    ReferenceFeed(const std::vector<SliceRequest>& slices, std::size_t consumers, HostCaches& caches,
                  std::uint64_t aheadBytes = std::uint64_t{512} << 20);
    ~ReferenceFeed();
    ReferenceFeed(const ReferenceFeed&) = delete;
    ReferenceFeed& operator=(const ReferenceFeed&) = delete;

    // The items of slices[sliceIndex] (count * 16 Words), waiting until they are derived.
    ReferenceItems acquire(std::size_t sliceIndex);

    // Items derived so far and the time the derivations took.
    std::uint64_t itemsDerived() const;
    double secondsDeriving() const;

  private:
    void produce();

    const std::vector<SliceRequest>& slices_;
    const std::size_t consumers_;
    HostCaches& caches_;
    const std::uint64_t aheadBytes_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    struct Stored {
        ReferenceItems items;
        std::size_t handedOut = 0;
    };
    std::map<std::size_t, Stored> stored_;  // derived and not yet handed to every consumer
    std::uint64_t storedBytes_ = 0;
    std::size_t produced_ = 0;        // slices derived so far (in order)
    std::size_t furthestWanted_ = 0;  // 1 + the highest sliceIndex a consumer waits for
    bool stopping_ = false;
    std::uint64_t itemsDerived_ = 0;
    double secondsDeriving_ = 0;
    std::thread thread_;
};

}  // namespace kernelsweep
