/*
 * Derives reference items for a list of ranges on one producer thread, ahead of the devices that
 * consume them. The producer works through the ranges in order and pauses while stored items would
 * pass aheadBytes. acquire waits for its range's items, hands out the shared copy, and drops it
 * once each of that range's takers has had it. Counters of items, seconds and waits are read under
 * the same mutex. distinctItems counts items that overlapping ranges share once per Cache.
 */
#include "kernelsweep/reference/reference_feed.h"

#include <algorithm>

#include "refhash/dataset_item.h"
#include "refhash/parallel_derive.h"

namespace kernelsweep {
namespace {

// The range's items, and the seconds their derivation took (the Cache made before the clock starts).
std::shared_ptr<std::vector<std::uint32_t>> derive(HostCaches& caches, const HostRange& range, double& seconds) {
    const std::vector<std::uint8_t>& cache = caches.get(range.cache);
    const auto began = std::chrono::steady_clock::now();
    // kItemWords 32-bit Words per item, for count items starting at range.start.
    auto items = std::make_shared<std::vector<std::uint32_t>>(std::size_t{range.count} * refhash::kItemWords);
    refhash::deriveItemsParallel(cache.data(), range.cache.items, range.start, range.count, items->data());
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return items;
}

}  // namespace

std::uint64_t distinctItems(const std::vector<HostRange>& ranges) {
    // Per Cache, the ranges as [first, end) sorted, overlaps counted once.
    std::map<std::pair<std::optional<std::uint32_t>, std::uint32_t>,
             std::vector<std::pair<std::uint64_t, std::uint64_t>>>
        byCache;
    for (const HostRange& range : ranges)
        byCache[{range.cache.epoch, range.cache.items}].push_back(
            {range.start, std::uint64_t{range.start} + range.count});
    std::uint64_t items = 0;
    for (auto& [cache, spans] : byCache) {
        std::sort(spans.begin(), spans.end());
        std::uint64_t coveredTo = 0;
        for (const auto& [first, end] : spans) {
            // For example, the spans [0,100) and [50,150) add 100, then from becomes 100 and they
            // add 50, for 150 in all. A span inside coveredTo adds nothing.
            const std::uint64_t from = std::max(first, coveredTo);
            if (end > from) items += end - from;
            coveredTo = std::max(coveredTo, end);
        }
    }
    return items;
}

ReferenceFeed::ReferenceFeed(const std::vector<HostRange>& ranges, std::vector<std::size_t> takers, HostCaches& caches,
                             std::uint64_t aheadBytes)
    : ranges_(ranges), takers_(std::move(takers)), caches_(caches), aheadBytes_(aheadBytes) {
    // Derivation begins at construction, before any acquire.
    thread_ = std::thread([this] { produce(); });
}

ReferenceFeed::~ReferenceFeed() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    // The stop is checked only before each range, so join also waits for a derivation already
    // under way.
    changed_.notify_all();
    thread_.join();
}

void ReferenceFeed::produce() {
    for (std::size_t rangeIndex = 0; rangeIndex < ranges_.size(); ++rangeIndex) {
        const HostRange& range = ranges_[rangeIndex];
        const std::uint64_t bytes = std::uint64_t{range.count} * refhash::kItemBytes;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            const auto waitFrom = Clock::now();
            changed_.wait(lock, [&] {
                // The producer goes on in three cases. When nothing is stored, a range larger than
                // aheadBytes still gets made. When the range fits under aheadBytes, it is made
                // ahead. When a consumer already wants this range or a later one, the budget is
                // passed so that consumer is not left waiting. For example, with aheadBytes of 64
                // MiB, 40 MiB stored and a 32 MiB range, it waits.
                return stopping_ || storedBytes_ == 0 || storedBytes_ + bytes <= aheadBytes_ ||
                       furthestWanted_ > rangeIndex;
            });
            waits_.producerWaited += std::chrono::duration<double>(Clock::now() - waitFrom).count();
            if (stopping_) return;
        }
        double took = 0;
        // Derivation runs without the lock, so consumers can take earlier ranges in the meantime.
        std::shared_ptr<std::vector<std::uint32_t>> items = derive(caches_, range, took);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // A range nobody takes (no device) is let go at once.
            if (rangeIndex < takers_.size() && takers_[rangeIndex] > 0) {
                stored_[rangeIndex] = Stored{std::move(items), 0};
                storedBytes_ += bytes;
            }
            // produced_ advances even for ranges that are not stored, so acquire does not wait
            // forever on a range with no takers.
            produced_ = rangeIndex + 1;
            itemsDerived_ += range.count;
            secondsDeriving_ += took;
        }
        changed_.notify_all();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    producerDone_ = true;
    producerDoneAt_ = Clock::now();
}

ReferenceItems ReferenceFeed::acquire(std::size_t rangeIndex) {
    std::unique_lock<std::mutex> lock(mutex_);
    // furthestWanted_ is one past the highest index asked for. Raising it lets the producer pass
    // its byte budget for this range.
    if (rangeIndex + 1 > furthestWanted_) {
        furthestWanted_ = rangeIndex + 1;
        changed_.notify_all();
    }
    if (produced_ <= rangeIndex) {
        const auto waitFrom = Clock::now();
        changed_.wait(lock, [&] { return produced_ > rangeIndex; });
        waits_.consumersWaited += std::chrono::duration<double>(Clock::now() - waitFrom).count();
    }
    auto found = stored_.find(rangeIndex);
    if (found == stored_.end()) {
        // Handed out to every taker already: a device that reports a slice
        // twice gets the range derived again rather than nothing.
        lock.unlock();
        double took = 0;
        ReferenceItems again = derive(caches_, ranges_[rangeIndex], took);
        std::lock_guard<std::mutex> relock(mutex_);
        itemsDerived_ += ranges_[rangeIndex].count;
        secondsDeriving_ += took;
        return again;
    }
    ReferenceItems items = found->second.items;
    // The last of takers_[rangeIndex] hand-outs frees the stored bytes and wakes the producer.
    // Callers keep their shared_ptr copies.
    if (++found->second.handedOut >= takers_[rangeIndex]) {
        storedBytes_ -= items->size() * sizeof(std::uint32_t);
        stored_.erase(found);
        changed_.notify_all();
    }
    return items;
}

std::uint64_t ReferenceFeed::itemsDerived() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return itemsDerived_;
}

std::uint64_t ReferenceFeed::distinctItemsDerived() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the first produced_ ranges count here. Re-derivations in acquire add to itemsDerived,
    // not to this.
    const std::vector<HostRange> derived(ranges_.begin(), ranges_.begin() + static_cast<std::ptrdiff_t>(produced_));
    return distinctItems(derived);
}

double ReferenceFeed::secondsDeriving() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return secondsDeriving_;
}

FeedWaits ReferenceFeed::waits() const {
    std::lock_guard<std::mutex> lock(mutex_);
    FeedWaits waits = waits_;
    // Once the producer is done, the time since it finished is added as producer waiting.
    if (producerDone_) waits.producerWaited += std::chrono::duration<double>(Clock::now() - producerDoneAt_).count();
    return waits;
}

}  // namespace kernelsweep
