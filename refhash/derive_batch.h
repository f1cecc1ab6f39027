#pragma once
// The body that every code path of deriveItems shares: a batch of Width items
// derived side by side. Each path's file (derive_path_*.cpp, compiled for that
// path's instructions) instantiates it; the FNV step of one parent then
// becomes vector multiplies and XORs of the width the path has.
//
// Everything here has internal linkage (an unnamed namespace in this header),
// so that each path file keeps its own copy, compiled for its instructions,
// and no copy built for AVX-512 can stand in for another at link time.

#include <cstdint>
#include <cstring>

#include "refhash/dataset_item.h"
#include "refhash/item_divisor.h"

namespace refhash::detail {
namespace {

// The 256 parent rounds of Width items, the mix of item first + i in mix[i],
// written as plain loops over memory for any host: the compiler vectorises the
// FNV step of each parent as far as the host's instructions allow. Reading the
// Word that picks the next parent back from memory just after the vector store
// of the mix is slow on the processors measured (several times slower than the
// register forms of the AVX2 and AVX-512 paths), but portable.
template <unsigned Width>
inline void mixParentsInMemory(const std::uint8_t* cache, const ItemDivisor& items, std::uint32_t first,
                               std::uint32_t (*mix)[kItemWords]) {
    for (std::uint32_t j = 0; j < kParentCount; ++j) {
        // All Width parents are found before any is read, so that the loads of
        // the different items are in flight together.
        const std::uint8_t* parents[Width];
        for (unsigned i = 0; i < Width; ++i) {
            const std::uint32_t selector = ((first + i) ^ j) * kFnvPrime ^ mix[i][j % kItemWords];
            parents[i] = cache + std::size_t{remainder(selector, items)} * kItemBytes;
        }
        for (unsigned i = 0; i < Width; ++i) {
            // The Cache is read bytewise (its alignment is the caller's); the
            // compiler makes one unaligned vector load of it.
            std::uint32_t parent[kItemWords];
            std::memcpy(parent, parents[i], kItemBytes);
            for (unsigned k = 0; k < kItemWords; ++k)
                mix[i][k] = mix[i][k] * kFnvPrime ^ parent[k];
        }
    }
}

// Items first .. first + count - 1 (count <= Width) into out. Rows past count
// are derived too, from indices that may wrap past 2^32 - 1, and thrown away.
// hashRows(mix) replaces each of the Width rows of 16 Words by its Keccak-512
// digest; mixParents(cache, items, first, mix) runs the parent rounds.
template <unsigned Width, class HashRows, class MixParents>
inline void deriveBatch(const std::uint8_t* cache, const ItemDivisor& items, std::uint32_t first, std::uint32_t count,
                        std::uint32_t* out, HashRows hashRows, MixParents mixParents) {
    alignas(64) std::uint32_t mix[Width][kItemWords];
    for (unsigned i = 0; i < Width; ++i) {
        const std::uint32_t index = first + i;
        std::memcpy(mix[i], cache + std::size_t{remainder(index, items)} * kItemBytes, kItemBytes);
        mix[i][0] ^= index;
    }
    hashRows(mix);
    mixParents(cache, items, first, mix);
    hashRows(mix);
    std::memcpy(out, mix, std::size_t{count} * kItemBytes);
}

// All items of the range, Width at a time.
template <unsigned Width, class HashRows, class MixParents>
inline void deriveRange(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t first, std::uint32_t count,
                        std::uint32_t* out, HashRows hashRows, MixParents mixParents) {
    const ItemDivisor items = makeItemDivisor(itemCount);
    // done is 64 bits wide: for a count near 2^32 a 32-bit one would wrap to 0.
    for (std::uint64_t done = 0; done < count; done += Width) {
        const std::uint64_t left = count - done;
        deriveBatch<Width>(cache, items, first + static_cast<std::uint32_t>(done),
                           static_cast<std::uint32_t>(left < Width ? left : Width), out + kItemWords * done, hashRows,
                           mixParents);
    }
}

}  // namespace
}  // namespace refhash::detail
