// The tool's own host work besides the reference: filling the Cache and
// printing the report, each against the bare cost of the memory or output it
// produces.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_cache.h"
#include "cachegen/generated_cache.h"
#include "kernelcheck/kernel_contract.h"
#include "kernelcheck/report.h"

using namespace kernelcheck;

namespace {

void fillCacheCase(benchmark::State& state) {
    std::vector<std::uint8_t> blocks(kCacheBytes);
    for (auto _ : state) {
        cachegen::fillCache(blocks.data());
        benchmark::DoNotOptimize(blocks.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCacheBytes));
}

// The floor for fillCache: writing the same 790080 bytes with memset.
void writeCacheBytesCase(benchmark::State& state) {
    std::vector<std::uint8_t> blocks(kCacheBytes);
    int fill = 0;
    for (auto _ : state) {
        std::memset(blocks.data(), fill, blocks.size());
        benchmark::DoNotOptimize(blocks.data());
        benchmark::ClobberMemory();
        fill = (fill + 1) & 0xFF;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kCacheBytes));
}

// Result rows with Words of all lengths: the Cache's first 3072 Words.
std::vector<std::uint32_t> sampleRows() {
    std::vector<std::uint32_t> rows(kResBlocksWords);
    std::memcpy(rows.data(), benchCache(), rows.size() * sizeof rows[0]);
    return rows;
}

std::FILE* openNullStream(benchmark::State& state) {
    std::FILE* out = std::fopen("/dev/null", "w");
    if (out == nullptr) state.SkipWithError("cannot open /dev/null");
    return out;
}

void printReportCase(benchmark::State& state) {
    const std::vector<std::uint32_t> rows = sampleRows();
    std::FILE* out = openNullStream(state);
    if (out == nullptr) return;
    for (auto _ : state) {
        printReport(rows.data(), out);
        std::fflush(out);
    }
    std::fclose(out);
}

// The floor for printReport: the same report text, formatted beforehand,
// written to the same stream with one fwrite.
void writeReportBytesCase(benchmark::State& state) {
    const std::vector<std::uint32_t> rows = sampleRows();
    char* text = nullptr;
    std::size_t length = 0;
    std::FILE* memory = open_memstream(&text, &length);
    if (memory == nullptr) {
        state.SkipWithError("open_memstream failed");
        return;
    }
    printReport(rows.data(), memory);
    std::fclose(memory);

    std::FILE* out = openNullStream(state);
    if (out != nullptr) {
        for (auto _ : state) {
            std::fwrite(text, 1, length, out);
            std::fflush(out);
        }
        std::fclose(out);
    }
    std::free(text);
}

}  // namespace

BENCHMARK(fillCacheCase)->Name("fillCache")->Unit(benchmark::kMicrosecond);
BENCHMARK(writeCacheBytesCase)->Name("memsetCacheBytes")->Unit(benchmark::kMicrosecond);
BENCHMARK(printReportCase)->Name("printReport/devnull")->Unit(benchmark::kMicrosecond);
BENCHMARK(writeReportBytesCase)->Name("fwriteReportText/devnull")->Unit(benchmark::kMicrosecond);
