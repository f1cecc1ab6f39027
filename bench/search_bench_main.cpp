// Benchmarks of the host's search against its bound. Per nonce the search
// makes two Keccak-f[1600] permutations and reads 64 pages of 128 bytes at
// random over the whole dataset, so the bound is the slower of the two:
// two permutations, and 64 random page reads at the rate the memory gives
// when many reads are in flight (the nonces searched side by side overlap
// theirs). Every case below does the work of kNonces nonces per iteration,
// so that each ratio reads directly as a multiple of that part of the bound:
// - search/<path>: kNonces nonces over a dataset of epoch 0's size, one thread;
// - search/onePage: the same over a one-page dataset (in L1): the compute alone;
// - bound/permutations: 2 x kNonces keccakPermute;
// - bound/pageReads: 64 x kNonces independent random page reads over the same
//   buffer, the loads free to overlap as far as the processor allows (each
//   page's two cache lines fetched);
// - contrast/sequentialCopy: as many bytes copied in order, from that buffer
//   (larger than this machine's last-level cache) to another as large;
// - the all-cores cases of the search and of the page reads, in wall-clock time.
// The dataset's content is the synthetic generator's, held in memory: the
// search reads it as it reads a derived one, and it is made in a second
// rather than the minutes an epoch's derivation takes. Before timing, every
// path is checked against searchHash.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/ratio_reporter.h"
#include "cachegen/epoch_cache.h"
#include "refhash/keccak_permutation.h"
#include "refhash/parallel_chunks.h"
#include "refhash/search_dataset.h"
#include "refhash/search_hash.h"

using namespace refhash;

namespace {

constexpr std::uint64_t kNonces = 1024;
constexpr std::uint64_t kPageReadsPerNonce = 64;
constexpr unsigned kAllCoresChunks = 16;  // kNonces-sized chunks per all-cores iteration

struct Buffers {
    std::uint32_t pages = 0;
    std::uint32_t* dataset = nullptr;  // pages * 32 Words, 64-byte aligned
    std::uint8_t* copyTarget = nullptr;
};

Buffers& buffers() {
    static Buffers b;
    return b;
}

SearchHeader benchHeader() {
    SearchHeader header;
    for (unsigned i = 0; i < 32; ++i)
        header[i] = static_cast<std::uint8_t>(i * 29 + 3);
    return header;
}

void searchCase(benchmark::State& state, DerivePath path, bool onePage) {
    if (!setSearchPath(path)) {
        state.SkipWithError("this processor does not run the path");
        return;
    }
    const Buffers& b = buffers();
    const SearchDataset dataset = SearchDataset::ofItems(b.dataset, onePage ? 2 : std::uint64_t{b.pages} * 2);
    const SearchHeader header = benchHeader();
    std::vector<SearchResult> out(kNonces);
    std::uint64_t first = 0;
    for (auto _ : state) {
        searchNonces(dataset, header, first, kNonces, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        first += kNonces;
    }
    setSearchPath(DerivePath::Auto);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kNonces));
}

void searchAllCoresCase(benchmark::State& state) {
    const Buffers& b = buffers();
    const SearchDataset dataset = SearchDataset::ofItems(b.dataset, std::uint64_t{b.pages} * 2);
    const SearchHeader header = benchHeader();
    std::vector<SearchResult> out(kNonces * kAllCoresChunks);
    std::uint64_t first = 0;
    for (auto _ : state) {
        searchNoncesParallel(dataset, header, first, out.size(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        first += out.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

void permutationsCase(benchmark::State& state) {
    std::uint64_t lanes[25] = {1, 2, 3};
    for (auto _ : state) {
        for (std::uint64_t n = 0; n < 2 * kNonces; ++n)
            keccakPermute(lanes);
        benchmark::DoNotOptimize(lanes);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2 * kNonces));
}

// count random pages read (count a multiple of kReadBatch), each index from
// a counter-based hash so that no read waits for another; returns a fold of
// what was read. A page is read by one load from each of its two cache lines:
// the memory moves whole lines, and a load of every Word would make the loop
// bound by the processor's load slots instead (the buffer fills with loads
// waiting on the same lines: about 2.5 times slower here). The addresses of a
// batch are found before any page is read, so that its loads are in flight together.
constexpr unsigned kReadBatch = 16;

std::uint64_t readRandomPages(const Buffers& b, std::uint64_t counter, std::uint64_t count) {
    std::uint64_t fold = 0;
    for (std::uint64_t n = 0; n < count; n += kReadBatch) {
        const std::uint32_t* page[kReadBatch];
        for (unsigned i = 0; i < kReadBatch; ++i) {
            std::uint64_t z = (counter + n + i + 1) * 0x9E3779B97F4A7C15ull;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z ^= z >> 31;
            const auto index = static_cast<std::uint32_t>((static_cast<unsigned __int128>(z) * b.pages) >> 64);
            page[i] = b.dataset + std::uint64_t{index} * kPageWords;
        }
        for (unsigned i = 0; i < kReadBatch; ++i)
            fold ^= page[i][0] ^ page[i][kPageWords / 2];
    }
    return fold;
}

void pageReadsCase(benchmark::State& state) {
    std::uint64_t counter = 0;
    const std::uint64_t reads = kPageReadsPerNonce * kNonces;
    for (auto _ : state) {
        benchmark::DoNotOptimize(readRandomPages(buffers(), counter, reads));
        counter += reads;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reads * kPageBytes));
}

void pageReadsAllCoresCase(benchmark::State& state) {
    std::uint64_t counter = 0;
    const std::uint64_t reads = kPageReadsPerNonce * kNonces;
    for (auto _ : state) {
        std::uint64_t folds[kAllCoresChunks] = {};
        runChunks(kAllCoresChunks, 0, [&](std::uint64_t chunk) {
            folds[chunk] = readRandomPages(buffers(), counter + chunk * reads, reads);
        });
        benchmark::DoNotOptimize(folds);
        counter += kAllCoresChunks * reads;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kAllCoresChunks * reads * kPageBytes));
}

void sequentialCopyCase(benchmark::State& state) {
    const Buffers& b = buffers();
    const std::uint64_t bytes = kPageReadsPerNonce * kNonces * kPageBytes;
    const std::uint64_t total = std::uint64_t{b.pages} * kPageBytes / bytes * bytes;
    const auto* source = reinterpret_cast<const std::uint8_t*>(b.dataset);
    std::uint64_t at = 0;
    for (auto _ : state) {
        std::memcpy(b.copyTarget + at, source + at, bytes);
        benchmark::ClobberMemory();
        at = (at + bytes) % total;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

bool pathsAgreeWithSearchHash() {
    const Buffers& b = buffers();
    const SearchDataset dataset = SearchDataset::ofItems(b.dataset, std::uint64_t{b.pages} * 2);
    const SearchHeader header = benchHeader();
    const std::uint64_t first = 0xFFFFFFFFull - 20;
    for (DerivePath path : {DerivePath::Plain, DerivePath::Avx2, DerivePath::Avx512}) {
        if (!setSearchPath(path)) continue;
        SearchResult got[40];
        searchNonces(dataset, header, first, 40, got);
        for (std::uint64_t n = 0; n < 40; ++n) {
            const SearchResult want = searchHash(dataset, header, first + n);
            if (want.finalHash != got[n].finalHash || want.mixDigest != got[n].mixDigest) {
                std::fprintf(stderr, "search_bench: path %s differs from searchHash at nonce %llu\n",
                             derivePathName(path), static_cast<unsigned long long>(first + n));
                return false;
            }
        }
    }
    setSearchPath(DerivePath::Auto);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Buffers& b = buffers();
    b.pages = cachegen::epochDatasetItems(0) / 2;
    const std::size_t bytes = std::size_t{b.pages} * kPageBytes;
    b.dataset = static_cast<std::uint32_t*>(std::aligned_alloc(64, bytes));
    b.copyTarget = static_cast<std::uint8_t*>(std::aligned_alloc(64, bytes));
    if (b.dataset == nullptr || b.copyTarget == nullptr) {
        std::fprintf(stderr, "search_bench: cannot allocate two buffers of %zu bytes\n", bytes);
        return 1;
    }
    fillSyntheticPages(0, b.pages, b.dataset);
    std::memset(b.copyTarget, 0, bytes);
    if (!pathsAgreeWithSearchHash()) return 1;

    std::vector<TimeRatio> ratios;
    for (DerivePath path : {DerivePath::Avx512, DerivePath::Avx2, DerivePath::Plain}) {
        const std::string name = std::string("search/") + derivePathName(path);
        benchmark::RegisterBenchmark(name.c_str(), searchCase, path, false);
        if (path != DerivePath::Plain)
            ratios.push_back({name, "search/plain",
                              std::string("the ") + derivePathName(path) + " path against the plain one, one thread"});
    }
    benchmark::RegisterBenchmark("search/onePage", searchCase, DerivePath::Auto, true);
    benchmark::RegisterBenchmark("bound/permutations", permutationsCase);
    benchmark::RegisterBenchmark("bound/pageReads", pageReadsCase);
    benchmark::RegisterBenchmark("contrast/sequentialCopy", sequentialCopyCase);
    benchmark::RegisterBenchmark("search/allCores", searchAllCoresCase)->UseRealTime()->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("bound/pageReads/allCores", pageReadsAllCoresCase)
        ->UseRealTime()
        ->MeasureProcessCPUTime();

    const std::string autoPath = std::string("search/") + derivePathName(activeSearchPath());
    ratios.push_back(
        {autoPath, "bound/pageReads",
         "search per nonce over 64 random page reads, one thread (1.0: as fast as the memory gives pages)"});
    ratios.push_back({autoPath, "bound/permutations", "search per nonce over two keccakPermute, one thread"});
    ratios.push_back({"search/onePage", "bound/permutations",
                      "the search's compute alone (one page, in L1) over two keccakPermute"});
    ratios.push_back({"search/allCores", "bound/pageReads/allCores",
                      "search over 64 random page reads per nonce, all cores (wall-clock; x " +
                          std::to_string(kAllCoresChunks) + " the nonces of one iteration)",
                      true});
    ratios.push_back({"bound/pageReads", "contrast/sequentialCopy",
                      "random 128-byte page reads over a sequential copy of as many bytes (above 1: random reads are "
                      "slower)"});

    const int status = runBenchmarksWithRatios(argc, argv, ratios);
    std::free(b.dataset);
    std::free(b.copyTarget);
    return status;
}
