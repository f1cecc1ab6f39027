/*
 * Keeps one host copy of each Cache, keyed by epoch and Item count. Each is filled on the first
 * request for it and then returned by reference to every later caller.
 */
#include "kernelsweep/reference/host_caches.h"

#include "cachegen/epoch_cache.h"
#include "cachegen/generated_cache.h"

namespace kernelsweep {

void fillHostCache(const CacheChoice& cache, std::vector<std::uint8_t>& blocks) {
    blocks.assign(std::size_t{cache.items} * cachegen::kItemBytes, 0);
    if (cache.epoch)
        cachegen::fillEpochCache(*cache.epoch, blocks.data());
    else
        cachegen::fillGeneratedCache(blocks.data(), cache.items);
}

const std::vector<std::uint8_t>& HostCaches::get(const CacheChoice& cache) {
    Entry* entry;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::unique_ptr<Entry>& slot = entries_[Key{cache.epoch, cache.items}];
        if (!slot) slot = std::make_unique<Entry>();
        entry = slot.get();
    }
    // The mutex covers only the map lookup. Filling runs under call_once, so different Caches fill
    // at the same time, while callers of the same Cache wait for the one fill.
    std::call_once(entry->made, [&] { fillHostCache(cache, entry->bytes); });
    return entry->bytes;
}

}  // namespace kernelsweep
