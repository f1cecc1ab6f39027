/*
 * Holds a search's dataset on the host. make either derives the items from a freshly filled Cache
 * or, for a synthetic dataset, keeps only the choice. view then gives the search the derived items
 * or a synthetic generator sized in pages.
 */
#include "kernelsweep/reference/host_search_dataset.h"

#include <vector>

#include "kernelsweep/reference/host_caches.h"

namespace kernelsweep {

HostSearchDataset HostSearchDataset::make(const SearchDatasetChoice& choice,
                                          const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
    HostSearchDataset dataset;
    dataset.choice_ = choice;
    if (choice.synthetic) return dataset;
    // The Cache here is a local filled for this call alone, not the shared HostCaches copy.
    std::vector<std::uint8_t> cache;
    fillHostCache(choice.cache, cache);
    dataset.derived_ = refhash::DerivedDataset::derive(cache.data(), choice.cache.items,
                                                       static_cast<std::uint32_t>(choice.items), progress);
    return dataset;
}

refhash::SearchDataset HostSearchDataset::view() const {
    if (choice_.synthetic)
        return refhash::SearchDataset::synthetic(static_cast<std::uint32_t>(choice_.items / refhash::kItemsPerPage));
    return derived_.view();
}

}  // namespace kernelsweep
