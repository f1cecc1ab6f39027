#include "refhash/parallel_derive.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "refhash/dataset_item.h"
#include "refhash/derive_items.h"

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

    std::atomic<std::uint64_t> nextChunk{0};
    auto work = [&] {
        for (;;) {
            const std::uint64_t chunk = nextChunk.fetch_add(1, std::memory_order_relaxed);
            if (chunk >= chunks) return;
            const std::uint64_t begin = chunk * kChunkItems;
            const std::uint64_t end = std::min<std::uint64_t>(begin + kChunkItems, count);
            deriveItems(cacheItems, itemCount, firstIndex + static_cast<std::uint32_t>(begin),
                        static_cast<std::uint32_t>(end - begin), outItems + kItemWords * begin);
        }
    };

    std::vector<std::thread> helpers;
    const std::uint64_t helperCount = std::min<std::uint64_t>(threads, chunks) - 1;
    helpers.reserve(helperCount);
    for (std::uint64_t t = 0; t < helperCount; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the threads started so far, and this one, share the work
        }
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
}

}  // namespace refhash
