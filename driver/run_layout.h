#pragma once
// Sizes fixed by the host's contract with the kernels "Init1" and "Init2".

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t kCacheItems = 12345;  // Items in the Cache
constexpr std::size_t kItemBytes = 64;        // one Item: 32 16-bit values, read as 16 Words
constexpr std::size_t kWordsPerItem = 16;
constexpr std::size_t kCacheBytes = kCacheItems * kItemBytes;  // 790080

constexpr std::uint32_t kItemsCompared = 64;                             // items 0..63, also the global work size
constexpr std::size_t kWorkGroupSize = 64;                               // the whole launch is one work-group
constexpr std::size_t kRowWords = kItemsCompared * kWordsPerItem;        // 1024 Words per row
constexpr std::size_t kResultBytes = kRowWords * sizeof(std::uint32_t);  // 4096
constexpr std::size_t kRowCount = 3;                                     // host reference, "Init1", "Init2"
constexpr std::size_t kResBlocksWords = kRowCount * kRowWords;           // 3072

// The fifth kernel argument; the sample kernels read it as the index of the
// first item to derive, so 0 lines their output up with the host's items 0..63.
constexpr std::uint32_t kFirstItemArg = 0;
