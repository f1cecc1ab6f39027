#pragma once
// deriveItems spread over several threads: the range is cut into chunks that
// the threads take in turn, so that a thread slowed down by other work on the
// machine takes fewer of them.

#include <cstdint>

namespace refhash {

// The same items as deriveItems(cacheItems, itemCount, firstIndex, count,
// outItems), derived by `threads` threads (0: one per processor the system
// reports), the calling thread among them. Returns when every item is written.
// Falls back to fewer threads, down to the calling one alone, if the system
// refuses to start more.
void deriveItemsParallel(const std::uint8_t* cacheItems, std::uint32_t itemCount, std::uint32_t firstIndex,
                         std::uint32_t count, std::uint32_t* outItems, unsigned threads = 0);

}  // namespace refhash
