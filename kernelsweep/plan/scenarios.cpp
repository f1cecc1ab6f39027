#include "kernelsweep/plan/scenarios.h"

#include "cachegen/epoch_cache.h"
#include "cachegen/generated_cache.h"

namespace kernelsweep {
namespace {

CacheChoice generatedCache(std::uint32_t items) {
    return CacheChoice{std::nullopt, items};
}

CacheChoice epochCache(std::uint32_t epoch) {
    return CacheChoice{epoch, cachegen::epochCacheItems(epoch)};
}

}  // namespace

std::vector<Scenario> planScenarios(const CommandLine& options) {
    const std::uint32_t local = options.localSize.value_or(kDefaultLocalSize);
    if (!runsBattery(options)) {
        CacheChoice cache = options.epoch        ? epochCache(*options.epoch)
                            : options.cacheItems ? generatedCache(*options.cacheItems)
                                                 : generatedCache(cachegen::kGeneratedCacheItems);
        return {Scenario{"range", "the range asked for", cache, options.start.value_or(0),
                         options.count.value_or(kDefaultRangeCount), local}};
    }

    const std::uint32_t testItems = cachegen::kGeneratedCacheItems;
    const std::uint32_t epoch0Items = cachegen::epochDatasetItems(0);
    const std::uint32_t large = kLargeGeneratedCacheItems;
    return {
        // kernelcheck's own launch, whatever --local says: the baseline the others are read against.
        Scenario{"kernelcheck-launch", "kernelcheck's launch: one work-group of 64 at item 0",
                 generatedCache(testItems), 0, 64, kDefaultLocalSize},
        // 66 work-groups, the last one partial; items on both sides of the Cache's Item count;
        // more than 4096 items; a start that is no multiple of the work-group size.
        Scenario{"across-cache-end",
                 "many work-groups, a partial last one, startIndex > 0, more than 4096 items, the Cache's end crossed",
                 generatedCache(testItems), 10265, 4161, local},
        // Real Cache Words use all 32 bits, so their 16-bit halves have the top bit set.
        Scenario{"epoch0-tail", "real data: epoch 0's Cache of full-range Words, its dataset's last 1024 items",
                 epochCache(0), epoch0Items - 1024, 1024, local},
        // Small Words again, with Item indices wider than 16 bits: a kernel that fails here and on
        // epoch 0 mishandles Item indices, one that fails on epoch 0 alone mishandles Cache values.
        // The range crosses this Cache's end too.
        Scenario{"large-cache", "a generated Cache of 2^20 + 7 Items: Item indices of 21 bits over 15-bit values",
                 generatedCache(large), large - 512, 1024, local},
    };
}

std::string describeCache(const CacheChoice& cache) {
    std::string items = std::to_string(cache.items) + " Items";
    if (cache.epoch) return "epoch " + std::to_string(*cache.epoch) + " Cache of " + items;
    return "generated Cache of " + items;
}

std::string cacheToken(const CacheChoice& cache) {
    if (cache.epoch) return "epoch" + std::to_string(*cache.epoch) + ":" + std::to_string(cache.items);
    return "generated:" + std::to_string(cache.items);
}

std::string rangeText(std::uint32_t start, std::uint32_t count) {
    return std::to_string(start) + ".." + std::to_string(std::uint64_t{start} + count - 1);
}

}  // namespace kernelsweep
