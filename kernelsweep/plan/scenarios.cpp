#include "kernelsweep/plan/scenarios.h"

#include <algorithm>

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

// The whole battery, every scenario but the first at this local size.
std::vector<Scenario> batteryScenarios(std::uint32_t local) {
    const std::uint32_t testItems = cachegen::kGeneratedCacheItems;
    const std::uint32_t epoch0Items = cachegen::epochDatasetItems(0);
    const std::uint32_t large = kLargeGeneratedCacheItems;
    return {
        // kernelcheck's own launch, whatever --local says: the baseline the others are read against.
        Scenario{"kernelcheck-launch", "kernelcheck's launch: one work-group of 64 at item 0",
                 generatedCache(testItems), 0, 64, kDefaultLocalSize, false, ShapePolicy::exact},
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
        // A Cache of 97 Items: every parent index reduced modulo a small count, and the range
        // crosses the Cache's end twice over, so seed Items wrap too.
        Scenario{"small-cache", "a generated Cache of 97 Items: parent and seed indices reduced modulo a small count",
                 generatedCache(kSmallCacheItems), 0, kSmallCacheCount, local},
        // Every epoch from 1 on has dataset items past 2^24: 256 items on each side of it, so that
        // arithmetic done in 24 bits (mul24, float) spoils exactly the upper half.
        Scenario{"epoch1-across-2^24", "real data past 2^24: epoch 1's dataset items 2^24 - 256 .. 2^24 + 255",
                 epochCache(1), kFirstIndexPast24Bits - 256, 512, local},
        // The last items a uint index reaches: the end of the range, startIndex + itemsToDerive,
        // is 2^32 and wraps to 0 in 32 bits (a kernel that computes it so writes nothing), and
        // every index is 2^31 or more, negative when held in an int (a seed remainder goes
        // negative). The last work-group's spare work-items have indices past 2^32.
        Scenario{"up-to-2^32",
                 "the last 1000 items below 2^32: startIndex + itemsToDerive is 2^32, every index 2^31 or more",
                 generatedCache(testItems), kTopRangeStart, kTopRangeCount, local},
        // One launch of more than 2^16 items in work-groups of 256 (or the device's largest):
        // a launch index kept in 16 bits, a work-group size taken as 64, and, with startIndex
        // below one work-group, items stored at result[startIndex + i] land inside the buffer,
        // shifted, where they can be recognised. The last work-group has 212 spare work-items.
        Scenario{"wide-launch",
                 "one launch of 2^16 + 300 items in work-groups of 256, startIndex 200, a small Cache crossed often",
                 generatedCache(kWideLaunchCacheItems), kWideLaunchStart, kWideLaunchCount, kWideLaunchLocalSize, true},
        // across-cache-end's range launched as a host may launch it under OpenCL 2.0: exactly
        // itemsToDerive work-items, so that the last work-group holds 1 instead of 64 (there
        // get_local_size(0) is 1; get_enqueued_local_size(0) stays 64). Only on devices that
        // allow non-uniform work-groups; the others say it was not checked.
        Scenario{"non-uniform-launch",
                 "across-cache-end's range in exactly 4161 work-items: a last work-group of 1 (non-uniform, OpenCL 2.0)",
                 generatedCache(testItems), 10265, 4161, local, false, ShapePolicy::honourDeclared, true},
    };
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

    std::vector<Scenario> battery = batteryScenarios(local);
    if (options.scenarios.empty()) return battery;
    // The scenarios asked for, in the battery's order, each once.
    std::vector<Scenario> chosen;
    for (Scenario& scenario : battery)
        if (std::find(options.scenarios.begin(), options.scenarios.end(), scenario.name) != options.scenarios.end())
            chosen.push_back(std::move(scenario));
    return chosen;
}

Scenario sanitizeScenario(const CommandLine& options) {
    const CacheChoice cache = options.epoch        ? epochCache(*options.epoch)
                              : options.cacheItems ? generatedCache(*options.cacheItems)
                                                   : generatedCache(cachegen::kGeneratedCacheItems);
    const std::uint32_t start = options.start.value_or(
        cache.items > kSanitizeItemsBeforeCacheEnd ? cache.items - kSanitizeItemsBeforeCacheEnd : 0);
    const bool shaped = options.start || options.count || options.localSize || options.cacheItems || options.epoch;
    const char* purpose = shaped ? "the range asked for, on Oclgrind's simulated device with memory and race checks"
                                 : "on Oclgrind's simulated device with memory and race checks: several "
                                   "work-groups, a partial last one, startIndex > 0, the Cache's end crossed";
    return Scenario{"sanitize",
                    purpose,
                    cache,
                    start,
                    options.count.value_or(kSanitizeCount),
                    options.localSize.value_or(kDefaultLocalSize)};
}

std::vector<SimulatedScenario> sanitizeScenarios(const CommandLine& options) {
    const Scenario asked = sanitizeScenario(options);
    if (options.start || options.count || options.localSize || options.cacheItems || options.epoch)
        return {{asked, asked.count <= asked.localSize}};
    Scenario wide{"sanitize-wide",
                  "one work-group of 256 (or the kernel's largest), partly filled: local ids past 64, spare "
                  "work-items; with uninitialized-value checks",
                  asked.cache,
                  asked.start,
                  kSanitizeWideCount,
                  kSanitizeWideLocalSize,
                  true};
    return {{asked, false}, {wide, true}};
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
