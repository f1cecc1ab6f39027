#pragma once
// kernelcheck's side of its contract with the kernels: their names, the sizes
// of the Cache and the result, and the launch. Every kernel gets five
// arguments: the Cache, the result buffer, the Cache's Item count, the number
// of items to derive and the index of the first one; result item i is dataset
// item (first index + i), 16 Words.

#include <cstddef>
#include <cstdint>

#include "cachegen/generated_cache.h"
#include "refhash/dataset_item.h"

namespace kernelcheck {

constexpr const char* kInit1Name = "Init1";
constexpr const char* kInit2Name = "Init2";

constexpr std::uint32_t kCacheItems = cachegen::kGeneratedCacheItems;  // 12345 Items in the Cache
using refhash::kItemBytes;                                             // one Item: 32 16-bit values, read as 16 Words
using refhash::kItemWords;
constexpr std::size_t kCacheBytes = kCacheItems * kItemBytes;  // 790080

constexpr std::uint32_t kItemsCompared = 64;                             // items 0..63, also the global work size
constexpr std::size_t kWorkGroupSize = 64;                               // the whole launch is one work-group
constexpr std::size_t kRowWords = kItemsCompared * kItemWords;           // 1024 Words per row
constexpr std::size_t kResultBytes = kRowWords * sizeof(std::uint32_t);  // 4096
constexpr std::size_t kRowCount = 3;                                     // host reference, "Init1", "Init2"
constexpr std::size_t kResBlocksWords = kRowCount * kRowWords;           // 3072

// The fifth kernel argument, the index of the first item to derive: 0 lines
// the kernels' output up with the host's items 0..63.
constexpr std::uint32_t kFirstItemArg = 0;

}  // namespace kernelcheck
