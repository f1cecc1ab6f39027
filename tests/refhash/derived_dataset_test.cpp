// A dataset derived whole for the search: its items are deriveItem's, it is
// reported block by block, and its view reads page p as items 2p and 2p + 1.

#include "refhash/derived_dataset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "cachegen/generated_cache.h"
#include "refhash/dataset_item.h"

using namespace refhash;

namespace {

TEST(DerivedDataset, HoldsDeriveItemsItemsAndReportsEveryBlock) {
    std::vector<std::uint8_t> cache(std::size_t{cachegen::kGeneratedCacheItems} * kItemBytes);
    cachegen::fillGeneratedCache(cache.data(), cachegen::kGeneratedCacheItems);
    // One block of 2^18 items and two items more: two reports.
    const std::uint32_t items = (1u << 18) + 2;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    const DerivedDataset dataset = DerivedDataset::derive(
        cache.data(), cachegen::kGeneratedCacheItems, items,
        [&](std::uint64_t done, std::uint64_t total) { reports.emplace_back(done, total); }, 2);

    EXPECT_EQ(reports, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{1u << 18, items}, {items, items}}));
    ASSERT_EQ(dataset.itemCount(), items);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(dataset.items()) % 64, 0u);
    // Both ends of each block, and a stride through the first.
    for (std::uint32_t index : {0u, 1u, 4099u, 77777u, (1u << 18) - 1, 1u << 18, items - 1}) {
        std::uint32_t want[kItemWords];
        deriveItem(cache.data(), cachegen::kGeneratedCacheItems, index, want);
        EXPECT_EQ(std::memcmp(dataset.items() + std::size_t{index} * kItemWords, want, kItemBytes), 0)
            << "item " << index;
    }

    const SearchDataset view = dataset.view();
    EXPECT_EQ(view.pages(), items / 2);
    EXPECT_FALSE(view.isSynthetic());
    std::uint32_t scratch[kPageWords];
    for (std::uint32_t page : {0u, 1u, items / 2 - 1})
        EXPECT_EQ(view.page(page, scratch), dataset.items() + std::size_t{page} * 2 * kItemWords) << "page " << page;
}

}  // namespace
