#include "refhash/parallel_derive.h"

#include <algorithm>
#include <thread>

#include "refhash/dataset_item.h"
#include "refhash/derive_items.h"
#include "refhash/parallel_chunks.h"

namespace refhash {

namespace {

// Items per chunk: large enough that taking a chunk costs nothing beside
// deriving it (a few milliseconds), small enough that the last chunks even
// out threads of different speeds. A multiple of every path's batch width.
constexpr std::uint32_t kChunkItems = 1024;

}  // namespace

void deriveItemsParallel(const std::uint8_t* cacheItems, std::uint32_t itemCount, std::uint32_t firstIndex,
                         std::uint32_t count, std::uint32_t* outItems, unsigned threads) {
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    const std::uint64_t chunks = (std::uint64_t{count} + kChunkItems - 1) / kChunkItems;
    if (threads == 1 || chunks <= 1) {
        deriveItems(cacheItems, itemCount, firstIndex, count, outItems);
        return;
    }

    runChunks(chunks, threads, [&](std::uint64_t chunk) {
        const std::uint64_t begin = chunk * kChunkItems;
        const std::uint64_t end = std::min<std::uint64_t>(begin + kChunkItems, count);
        deriveItems(cacheItems, itemCount, firstIndex + static_cast<std::uint32_t>(begin),
                    static_cast<std::uint32_t>(end - begin), outItems + kItemWords * begin);
    });
}

}  // namespace refhash
