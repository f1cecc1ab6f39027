#include "kernelsweep/reference/reference_feed.h"

#include <chrono>

#include "refhash/parallel_derive.h"

namespace kernelsweep {

ReferenceFeed::ReferenceFeed(const std::vector<SliceRequest>& slices, std::size_t consumers, HostCaches& caches,
                             std::uint64_t aheadBytes)
    : slices_(slices), consumers_(consumers), caches_(caches), aheadBytes_(aheadBytes) {
    thread_ = std::thread([this] { produce(); });
}

ReferenceFeed::~ReferenceFeed() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ReferenceFeed::produce() {
    for (std::size_t sliceIndex = 0; sliceIndex < slices_.size(); ++sliceIndex) {
        const SliceRequest& run = slices_[sliceIndex];
        const std::uint64_t bytes = std::uint64_t{run.count} * 64;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] {
                return stopping_ || storedBytes_ == 0 || storedBytes_ + bytes <= aheadBytes_ ||
                       furthestWanted_ > sliceIndex;
            });
            if (stopping_) return;
        }
        const std::vector<std::uint8_t>& cache = caches_.get(run.cache);
        auto items = std::make_shared<std::vector<std::uint32_t>>(std::size_t{run.count} * 16);
        const auto began = std::chrono::steady_clock::now();
        refhash::deriveItemsParallel(cache.data(), run.cache.items, run.start, run.count, items->data());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stored_[sliceIndex] = Stored{std::move(items), 0};
            storedBytes_ += bytes;
            produced_ = sliceIndex + 1;
            itemsDerived_ += run.count;
            secondsDeriving_ += took.count();
        }
        changed_.notify_all();
    }
}

ReferenceItems ReferenceFeed::acquire(std::size_t sliceIndex) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (sliceIndex + 1 > furthestWanted_) {
        furthestWanted_ = sliceIndex + 1;
        changed_.notify_all();
    }
    changed_.wait(lock, [&] { return produced_ > sliceIndex; });
    auto found = stored_.find(sliceIndex);
    if (found == stored_.end()) {
        // Handed out to every consumer already: a device that reports a slice
        // twice gets it derived again rather than nothing.
        lock.unlock();
        const SliceRequest& run = slices_[sliceIndex];
        auto again = std::make_shared<std::vector<std::uint32_t>>(std::size_t{run.count} * 16);
        refhash::deriveItemsParallel(caches_.get(run.cache).data(), run.cache.items, run.start, run.count,
                                     again->data());
        return again;
    }
    ReferenceItems items = found->second.items;
    if (++found->second.handedOut == consumers_) {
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

double ReferenceFeed::secondsDeriving() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return secondsDeriving_;
}

}  // namespace kernelsweep
