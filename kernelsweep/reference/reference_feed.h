#pragma once
// The host's reference items of a sweep's host ranges, derived on a thread of
// their own (itself spreading each range over every core) while the devices
// work. Ranges are derived in order, each once, ahead of the devices up to a
// memory budget, and kept until every slice over them has taken them; a
// consumer that waits for a range beyond the budget makes the thread go on
// regardless, so a fast device never waits on a slow one.

#include <chrono>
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

// Dataset items of the given ranges counted once each (per Cache), however the ranges overlap.
std::uint64_t distinctItems(const std::vector<HostRange>& ranges);

// Who waited for whom while the feed ran.
struct FeedWaits {
    double consumersWaited = 0;  // seconds consumers spent in acquire() until the items were derived
    double producerWaited = 0;   // seconds the thread had nothing to do: its budget full, or every range derived
};

class ReferenceFeed {
  public:
    // Starts deriving ranges in order; ranges[r] is handed out takers[r] times
    // (once per slice over it and device), then let go.
    ReferenceFeed(const std::vector<HostRange>& ranges, std::vector<std::size_t> takers, HostCaches& caches,
                  std::uint64_t aheadBytes = std::uint64_t{512} << 20);
    ~ReferenceFeed();
    ReferenceFeed(const ReferenceFeed&) = delete;
    ReferenceFeed& operator=(const ReferenceFeed&) = delete;

    // The items of ranges[rangeIndex] (count * 16 Words), waiting until they are derived.
    ReferenceItems acquire(std::size_t rangeIndex);

    // Items derived so far, each derivation counted (a range handed out more
    // often than planned is derived again); the distinct ones among them; and
    // the time the derivations took.
    std::uint64_t itemsDerived() const;
    std::uint64_t distinctItemsDerived() const;
    double secondsDeriving() const;

    // The waits so far; the thread's idle time after its last range counts up to now.
    FeedWaits waits() const;

  private:
    using Clock = std::chrono::steady_clock;
    void produce();

    const std::vector<HostRange>& ranges_;
    const std::vector<std::size_t> takers_;
    HostCaches& caches_;
    const std::uint64_t aheadBytes_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    struct Stored {
        ReferenceItems items;
        std::size_t handedOut = 0;
    };
    std::map<std::size_t, Stored> stored_;  // derived and not yet handed to every taker
    std::uint64_t storedBytes_ = 0;
    std::size_t produced_ = 0;        // ranges derived so far (in order)
    std::size_t furthestWanted_ = 0;  // 1 + the highest rangeIndex a consumer waits for
    bool stopping_ = false;
    std::uint64_t itemsDerived_ = 0;
    double secondsDeriving_ = 0;
    FeedWaits waits_;
    bool producerDone_ = false;
    Clock::time_point producerDoneAt_;
    std::thread thread_;
};

}  // namespace kernelsweep
