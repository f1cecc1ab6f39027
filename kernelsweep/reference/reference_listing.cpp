/*
 * Writes a range's reference items as text lines in blocks of at most kBlockItems. The next block
 * is derived on a second thread into a spare buffer while the current one is formatted and
 * written, then the buffers swap. The final flush decides success.
 */
#include "kernelsweep/reference/reference_listing.h"

#include <algorithm>
#include <cerrno>
#include <future>

#include "kernelsweep/report/output_files.h"
#include "refhash/dataset_item.h"
#include "refhash/item_text.h"
#include "refhash/parallel_derive.h"

namespace kernelsweep {
namespace {

constexpr std::uint32_t kBlockItems = 1u << 16;

}  // namespace

bool writeReferenceLines(std::FILE* out, const std::vector<std::uint8_t>& cache, std::uint32_t cacheItems,
                         std::uint32_t start, std::uint32_t count, std::string& reason) {
    // Every block is at most this size, so the buffers never grow; with count 0 nothing is derived
    // and only the flush runs.
    const std::uint32_t firstBlock = std::min(count, kBlockItems);
    std::vector<std::uint32_t> ready(std::size_t{firstBlock} * refhash::kItemWords), next(ready.size());
    std::vector<char> text(std::size_t{firstBlock} * refhash::kItemLineMaxBytes);
    refhash::deriveItemsParallel(cache.data(), cacheItems, start, firstBlock, ready.data());

    std::uint64_t done = 0;
    while (done < count) {
        // For count 100000, the first pass writes 65536 items while deriving the other 34464; the
        // second pass writes those and starts nothing.
        const auto blockItems = static_cast<std::uint32_t>(std::min<std::uint64_t>(kBlockItems, count - done));
        const std::uint64_t nextStart = done + blockItems;
        const auto nextItems = static_cast<std::uint32_t>(std::min<std::uint64_t>(kBlockItems, count - nextStart));
        std::future<void> deriving;
        if (nextItems > 0)
            deriving = std::async(std::launch::async, [&, nextStart, nextItems] {
                refhash::deriveItemsParallel(cache.data(), cacheItems, static_cast<std::uint32_t>(start + nextStart),
                                             nextItems, next.data());
            });

        char* end = text.data();
        for (std::uint32_t i = 0; i < blockItems; ++i)
            end = refhash::formatItemLine(end, static_cast<std::uint32_t>(start + done + i),
                                          ready.data() + std::size_t{i} * refhash::kItemWords);
        const std::size_t length = static_cast<std::size_t>(end - text.data());
        errno = 0;
        const bool written = std::fwrite(text.data(), 1, length, out) == length;
        // Taken straight after fwrite, so the reason is the write's own.
        const int writeError = errno;
        // Joined even when the write failed, since the task fills next and holds references to
        // these locals.
        if (deriving.valid()) deriving.get();
        if (!written) {
            reason = systemReason(writeError);
            return false;
        }
        std::swap(ready, next);
        done = nextStart;
    }
    return streamWritten(out, reason);
}

}  // namespace kernelsweep
