#include "refhash/search_dataset.h"

#include <algorithm>

#include "refhash/parallel_chunks.h"

namespace refhash {

void syntheticPage(std::uint32_t page, std::uint32_t* out) {
    for (std::uint32_t k = 0; k < kPageWords / 2; ++k) {
        std::uint64_t z = (std::uint64_t{page} * 16 + k + 1) * 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        out[2 * k] = static_cast<std::uint32_t>(z);
        out[2 * k + 1] = static_cast<std::uint32_t>(z >> 32);
    }
}

void fillSyntheticPages(std::uint32_t firstPage, std::uint32_t count, std::uint32_t* out, unsigned threads) {
    // Chunks of 64 KB: many more than threads, each far longer than taking it.
    constexpr std::uint64_t kChunkPages = 512;
    runChunks((std::uint64_t{count} + kChunkPages - 1) / kChunkPages, threads, [&](std::uint64_t chunk) {
        const std::uint64_t end = std::min<std::uint64_t>((chunk + 1) * kChunkPages, count);
        for (std::uint64_t n = chunk * kChunkPages; n < end; ++n)
            syntheticPage(static_cast<std::uint32_t>(firstPage + n), out + n * kPageWords);
    });
}

SearchDataset SearchDataset::ofItems(const std::uint32_t* items, std::uint64_t itemCount) {
    return SearchDataset(items, static_cast<std::uint32_t>(itemCount / kItemsPerPage));
}

SearchDataset SearchDataset::synthetic(std::uint32_t pages) {
    return SearchDataset(nullptr, pages);
}

}  // namespace refhash
