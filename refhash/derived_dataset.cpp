#include "refhash/derived_dataset.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "refhash/dataset_item.h"
#include "refhash/parallel_derive.h"

namespace refhash {

namespace {

// Items per block between two progress reports: 16 MB, about a hundredth of
// a real epoch's dataset.
constexpr std::uint32_t kBlockItems = 1u << 18;

}  // namespace

void DerivedDataset::AlignedFree::operator()(std::uint32_t* p) const {
    std::free(p);
}

DerivedDataset DerivedDataset::derive(const std::uint8_t* cacheItems, std::uint32_t cacheItemCount,
                                      std::uint32_t itemCount,
                                      const std::function<void(std::uint64_t, std::uint64_t)>& progress,
                                      unsigned threads) {
    DerivedDataset dataset;
    const std::size_t bytes = std::size_t{itemCount} * kItemBytes;
    // Not zeroed first: every byte is written by the derivation, and touching
    // a gigabyte twice costs a second or more.
    void* memory = std::aligned_alloc(64, bytes);
    if (memory == nullptr) throw std::bad_alloc();
    dataset.items_.reset(static_cast<std::uint32_t*>(memory));
    dataset.itemCount_ = itemCount;
    for (std::uint64_t done = 0; done < itemCount; done += kBlockItems) {
        const auto block = static_cast<std::uint32_t>(std::min<std::uint64_t>(kBlockItems, itemCount - done));
        deriveItemsParallel(cacheItems, cacheItemCount, static_cast<std::uint32_t>(done), block,
                            dataset.items_.get() + done * kItemWords, threads);
        if (progress) progress(done + block, itemCount);
    }
    return dataset;
}

}  // namespace refhash
