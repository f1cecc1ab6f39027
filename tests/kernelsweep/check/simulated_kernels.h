#pragma once
// Launches simulated on the host: the read-back a kernel with one known
// mistake leaves in a result buffer pre-filled with a pattern and followed by
// a guard zone, over synthetic items (a cheap mix of the dataset index instead
// of the real derivation, so that millions of items cost nothing).

#include <cstdint>
#include <functional>
#include <vector>

namespace kernelsweep::testing {

enum class Fault {
    none,
    localIdRepeats,      // item index from get_local_id, stored at the global id
    localIdOverwrites,   // item index and result offset both from get_local_id
    startIgnored,        // dataset item gid
    startTwice,          // dataset item 2 * start + gid
    storedAtStartPlusI,  // correct item, stored at result[start + gid]
    noBoundsCheck,       // every work-item of the rounded-up global size stores its item
    seedNotModulo,       // items at or past the Cache's Item count come out wrong
    offset16Bits,        // result offset in Words kept in 16 bits
    byteOffset16Bits,    // result offset in bytes kept in 16 bits
    allItemsWrong,       // every item wrong (as a kernel that misreads the Cache)
    flippedWord,         // correct but Word 5 of every 97th item has one bit flipped (an unstable device)
    crashedHalfway,      // the second half of the work-groups never ran
    accumulatedXor,      // the item XORed into the result buffer instead of stored
    boundsOffByOne,      // work-item itemsToDerive stores its item too (i > count instead of >=)
    launchIndex16Bits,   // the work-item index kept in 16 bits
    groupSizeAs64,       // item index get_group_id * 64 + get_local_id whatever the local size
    endOfRange,          // itemsToDerive read as the end of the range: dataset indices from it on skipped
    index24Bits,         // items at or past 2^24 come out wrong
};

constexpr std::uint32_t kFill = 0xA5A5A5A5u;

// The synthetic item of dataset index `index`: 16 Words.
void syntheticItem(std::uint32_t index, std::uint32_t* out);

// A different item for the same index, for faults that compute wrong items.
void wrongItem(std::uint32_t index, std::uint32_t* out);

struct SimulatedLaunch {
    std::vector<std::uint32_t> expected;  // count items: the synthetic items start..start+count-1
    std::vector<std::uint32_t> got;       // count items read back
    std::vector<std::uint32_t> guard;     // guardItems items after them
    std::uint32_t guardItems = 0;
};

// The 16 Words of the item of dataset index index.
using ItemSource = std::function<void(std::uint32_t index, std::uint32_t* out)>;

// One launch of count items at startIndex start, local size local (global size
// rounded up to a multiple), a guard of one work-group, over a Cache of
// cacheItems Items. Stores outside the buffer are lost, as on a device that
// does not fault on them. The items are right's (the synthetic ones by
// default); a fault that computes a wrong item takes wrong's.
SimulatedLaunch simulate(Fault fault, std::uint32_t start, std::uint32_t count, std::uint32_t local,
                         std::uint32_t cacheItems, const ItemSource& right = syntheticItem,
                         const ItemSource& wrong = wrongItem);

}  // namespace kernelsweep::testing
