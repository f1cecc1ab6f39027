#include <algorithm>

#include "refhash/parallel_chunks.h"
#include "refhash/search_hash.h"

namespace refhash {

namespace {

// Nonces per chunk: a millisecond or two of work, a multiple of every path's
// batch width, so that no chunk but the last searches rows it throws away.
constexpr std::uint64_t kChunkNonces = 1024;

}  // namespace

void searchNoncesParallel(const SearchDataset& dataset, const SearchHeader& header, std::uint64_t first,
                          std::uint64_t count, SearchResult* out, unsigned threads) {
    runChunks((count + kChunkNonces - 1) / kChunkNonces, threads, [&](std::uint64_t chunk) {
        const std::uint64_t begin = chunk * kChunkNonces;
        searchNonces(dataset, header, first + begin, std::min(kChunkNonces, count - begin), out + begin);
    });
}

}  // namespace refhash
