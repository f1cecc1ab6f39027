#pragma once
// A whole dataset derived from a Cache and held for searches: the items
// derived on every core, a block at a time, with the progress reported
// between blocks (an epoch's gigabyte takes tens of seconds).

#include <cstdint>
#include <functional>
#include <memory>

#include "refhash/search_dataset.h"

namespace refhash {

class DerivedDataset {
  public:
    DerivedDataset() = default;

    // Items 0 .. itemCount - 1 (even, at least 2) of the Cache cacheItems
    // (cacheItemCount >= 1 Items of 64 bytes), derived on `threads` threads
    // (0: one per processor). progress(done, itemCount), if given, is called
    // on the calling thread after each block, the last time with done ==
    // itemCount. The items are 64-byte aligned.
    static DerivedDataset derive(const std::uint8_t* cacheItems, std::uint32_t cacheItemCount, std::uint32_t itemCount,
                                 const std::function<void(std::uint64_t, std::uint64_t)>& progress = {},
                                 unsigned threads = 0);

    const std::uint32_t* items() const { return items_.get(); }
    std::uint32_t itemCount() const { return itemCount_; }
    SearchDataset view() const { return SearchDataset::ofItems(items_.get(), itemCount_); }

  private:
    struct AlignedFree {
        void operator()(std::uint32_t* p) const;
    };
    std::unique_ptr<std::uint32_t[], AlignedFree> items_;
    std::uint32_t itemCount_ = 0;
};

}  // namespace refhash
