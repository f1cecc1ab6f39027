// Benchmarks of the host reference at scale: deriveItems on each code path
// against deriveItem, one thread and all cores, std::thread against oneTBB for
// spreading a range, and the epoch Cache generator against its floor, a chain
// of single-block digests. Before timing anything it checks that every path
// gives deriveItem's items, so that the times describe correct code.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "bench/ratio_reporter.h"
#include "cachegen/epoch_cache.h"
#include "cachegen/generated_cache.h"
#include "refhash/dataset_item.h"
#include "refhash/derive_items.h"
#include "refhash/keccak_sponge.h"
#include "refhash/parallel_derive.h"

using namespace refhash;

namespace {

// A Cache whose first Item starts a 64-byte cache line, as kernelsweep keeps
// it: each parent is then one line, not two.
struct BenchCache {
    BenchCache(const char* cacheName, std::uint32_t itemCount)
        : name(cacheName), items(itemCount), storage(std::size_t{itemCount} * 64 + 64) {
        const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
        bytes = storage.data() + (64 - address % 64) % 64;
    }
    BenchCache(const BenchCache&) = delete;
    BenchCache& operator=(const BenchCache&) = delete;

    const char* name;
    std::uint32_t items;
    std::vector<std::uint8_t> storage;
    std::uint8_t* bytes;
};

// Items per iteration of the one-thread cases: a multiple of every path's batch width.
constexpr std::uint32_t kItemsPerIteration = 256;
// Items per iteration of the all-cores cases: many chunks per thread.
constexpr std::uint32_t kParallelItems = 1u << 15;
// Successive iterations walk through this many items, so that the parents of
// one iteration are not those of the last.
constexpr std::uint32_t kIndexWindow = 1u << 24;

void deriveItemCase(benchmark::State& state, const BenchCache* cache) {
    std::vector<std::uint32_t> out(16 * kItemsPerIteration);
    std::uint32_t first = 0;
    for (auto _ : state) {
        for (std::uint32_t n = 0; n < kItemsPerIteration; ++n)
            deriveItem(cache->bytes, cache->items, first + n, &out[16 * n]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        first = (first + kItemsPerIteration) % kIndexWindow;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kItemsPerIteration));
}

void deriveItemsCase(benchmark::State& state, const BenchCache* cache, DerivePath path) {
    if (!setDerivePath(path)) {
        state.SkipWithError("this processor does not run the path");
        return;
    }
    std::vector<std::uint32_t> out(16 * kItemsPerIteration);
    std::uint32_t first = 0;
    for (auto _ : state) {
        deriveItems(cache->bytes, cache->items, first, kItemsPerIteration, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        first = (first + kItemsPerIteration) % kIndexWindow;
    }
    setDerivePath(DerivePath::Auto);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kItemsPerIteration));
}

void parallelCase(benchmark::State& state, const BenchCache* cache, unsigned threads) {
    std::vector<std::uint32_t> out(std::size_t{16} * kParallelItems);
    std::uint32_t first = 0;
    for (auto _ : state) {
        deriveItemsParallel(cache->bytes, cache->items, first, kParallelItems, out.data(), threads);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        first = (first + kParallelItems) % kIndexWindow;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kParallelItems));
}

// The same range spread by oneTBB's scheduler in chunks of the same size.
void tbbCase(benchmark::State& state, const BenchCache* cache) {
    std::vector<std::uint32_t> out(std::size_t{16} * kParallelItems);
    std::uint32_t first = 0;
    for (auto _ : state) {
        tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, kParallelItems, 1024),
                          [&](const tbb::blocked_range<std::uint32_t>& part) {
                              deriveItems(cache->bytes, cache->items, first + part.begin(), part.end() - part.begin(),
                                          &out[std::size_t{16} * part.begin()]);
                          });
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        first = (first + kParallelItems) % kIndexWindow;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kParallelItems));
}

void epochCacheCase(benchmark::State& state) {
    std::vector<std::uint8_t> blocks(std::size_t{cachegen::epochCacheItems(0)} * 64);
    for (auto _ : state) {
        cachegen::fillEpochCache(0, blocks.data());
        benchmark::DoNotOptimize(blocks.data());
        benchmark::ClobberMemory();
    }
}

// The floor of the epoch 0 Cache: 4 x Items digests of 64 bytes, each on the previous one's output.
void digestChainCase(benchmark::State& state) {
    const std::uint64_t digests = 4ull * cachegen::epochCacheItems(0);
    alignas(8) std::uint8_t block[64] = {};
    for (auto _ : state) {
        for (std::uint64_t d = 0; d < digests; ++d)
            keccak512(block, sizeof block, block);
        benchmark::DoNotOptimize(block);
        benchmark::ClobberMemory();
    }
}

// Every path against deriveItem on a few items of each Cache, spread over a batch's edges.
bool pathsAgreeWithDeriveItem(const BenchCache& cache) {
    for (DerivePath path : {DerivePath::Plain, DerivePath::Avx2, DerivePath::Avx512}) {
        if (!setDerivePath(path)) continue;
        const std::uint32_t first = cache.items - 20;
        std::uint32_t got[16 * 40];
        deriveItems(cache.bytes, cache.items, first, 40, got);
        for (std::uint32_t n = 0; n < 40; ++n) {
            std::uint32_t expected[16];
            deriveItem(cache.bytes, cache.items, first + n, expected);
            if (std::memcmp(expected, got + 16 * n, sizeof expected) != 0) {
                std::fprintf(stderr, "derive_bench: path %s differs from deriveItem at item %u of the %s Cache\n",
                             derivePathName(path), static_cast<unsigned>(first + n), cache.name);
                return false;
            }
        }
    }
    setDerivePath(DerivePath::Auto);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    static BenchCache testCache("test", cachegen::kGeneratedCacheItems);
    cachegen::fillGeneratedCache(testCache.bytes, testCache.items);
    static BenchCache epochCache("epoch0", cachegen::epochCacheItems(0));
    cachegen::fillEpochCache(0, epochCache.bytes);
    if (!pathsAgreeWithDeriveItem(testCache) || !pathsAgreeWithDeriveItem(epochCache)) return 1;

    std::vector<TimeRatio> ratios;
    for (const BenchCache* cache : {&testCache, &epochCache}) {
        const std::string c = cache->name;
        benchmark::RegisterBenchmark(("deriveItem/" + c).c_str(), deriveItemCase, cache);
        for (DerivePath path : {DerivePath::Avx512, DerivePath::Avx2, DerivePath::Plain}) {
            const std::string name = std::string("deriveItems/") + derivePathName(path) + "/" + c;
            benchmark::RegisterBenchmark(name.c_str(), deriveItemsCase, cache, path);
            ratios.push_back({name, "deriveItem/" + c,
                              std::string("batched derivation per item on the ") + derivePathName(path) +
                                  " path, one thread, " + c +
                                  " Cache (goals: avx512 <= " + (cache == &testCache ? "0.12" : "0.08") +
                                  ", avx2 <= " + (cache == &testCache ? "0.45" : "0.25") + ")"});
        }
        // Wall-clock times decide these; the CPU column is the whole process's
        // CPU time, so that the threads' total work can be compared as well.
        benchmark::RegisterBenchmark(("parallel/one/" + c).c_str(), parallelCase, cache, 1u)
            ->UseRealTime()
            ->MeasureProcessCPUTime();
        benchmark::RegisterBenchmark(("parallel/all/" + c).c_str(), parallelCase, cache, 0u)
            ->UseRealTime()
            ->MeasureProcessCPUTime();
        benchmark::RegisterBenchmark(("parallel/tbb/" + c).c_str(), tbbCase, cache)
            ->UseRealTime()
            ->MeasureProcessCPUTime();
        ratios.push_back({"parallel/one/" + c, "parallel/all/" + c,
                          "throughput of all cores over one core, " + c + " Cache (goal: >= 1.6 on two cores)", true});
        ratios.push_back({"parallel/all/" + c, "parallel/one/" + c,
                          "CPU time of all threads over one thread's for the same items, " + c +
                              " Cache (1.0: the threads slow each other down in nothing; above: shared memory, "
                              "frequency or sharing between them)"});
        ratios.push_back({"parallel/tbb/" + c, "parallel/all/" + c,
                          "oneTBB's scheduler against deriveItemsParallel's threads, " + c + " Cache", true});
    }
    benchmark::RegisterBenchmark("epochCache/0", epochCacheCase)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("digestChain/epoch0", digestChainCase)->Unit(benchmark::kMillisecond)->Iterations(1);
    ratios.push_back({"epochCache/0", "digestChain/epoch0",
                      "epoch 0 Cache against 4 x Items chained Keccak-512 digests of 64 bytes (goal: <= 1.1)"});

    return runBenchmarksWithRatios(argc, argv, ratios);
}
