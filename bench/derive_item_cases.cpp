// deriveItem on kernelcheck's Cache, one item at a time as kernelcheck derives them.

#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench/bench_cache.h"
#include "kernelcheck/kernel_contract.h"
#include "refhash/dataset_item.h"

using namespace kernelcheck;
using namespace refhash;

namespace {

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

}  // namespace

BENCHMARK(deriveItemCase)->Name("deriveItem");
