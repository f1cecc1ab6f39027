// deriveItem on the run's Cache, and its parts: the parent rounds alone and
// the parent rounds changed in one respect each (see derive_item_parts.h).

#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench/bench_cache.h"
#include "bench/derive_item_parts.h"
#include "kernelcheck/kernel_contract.h"
#include "refhash/dataset_item.h"

using namespace kernelcheck;

using namespace refhash;

namespace {

using MixFunction = void (*)(const std::uint8_t*, std::uint32_t, std::uint32_t, std::uint32_t*);

// Items 0..63, in turn, as the tool derives them.
void deriveItemCase(benchmark::State& state) {
    const std::uint8_t* cache = benchCache();
    std::uint32_t itemCount = kCacheItems;
    benchmark::DoNotOptimize(itemCount);
    std::uint32_t item[16];
    std::uint32_t itemIndex = 0;
    for (auto _ : state) {
        deriveItem(cache, itemCount, itemIndex, item);
        benchmark::DoNotOptimize(item);
        benchmark::ClobberMemory();
        itemIndex = (itemIndex + 1) % kItemsCompared;
    }
}

// The same shape without the two digests: the mix is seeded and mixed with
// 256 parents. Starting from the seed rather than its digest changes which
// parents are read, not how many or how they are found.
void mixCase(benchmark::State& state, MixFunction mix) {
    const std::uint8_t* cache = benchCache();
    std::uint32_t itemCount = kCacheItems;
    benchmark::DoNotOptimize(itemCount);
    std::uint32_t item[16];
    std::uint32_t itemIndex = 0;
    for (auto _ : state) {
        seedMix(cache, itemCount, itemIndex, item);
        mix(cache, itemCount, itemIndex, item);
        benchmark::DoNotOptimize(item);
        benchmark::ClobberMemory();
        itemIndex = (itemIndex + 1) % kItemsCompared;
    }
}

}  // namespace

BENCHMARK(deriveItemCase)->Name("deriveItem");
BENCHMARK_CAPTURE(mixCase, parents, &mixParents)->Name("mix/parents");
BENCHMARK_CAPTURE(mixCase, fixedCount, &mixParentsFixedCount)->Name("mix/fixedCountRemainder");
BENCHMARK_CAPTURE(mixCase, noRemainder, &mixParentsNoRemainder)->Name("mix/noRemainder");
BENCHMARK_CAPTURE(mixCase, independent, &mixParentsIndependent)->Name("mix/independentParents");
BENCHMARK_CAPTURE(mixCase, hotItems, &mixParentsHotItems)->Name("mix/hotItems");
