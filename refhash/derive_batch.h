#pragma once
// The body that every code path of deriveItems shares: a batch of Width items
// derived side by side. Each path's file instantiates it inside a function
// compiled for that path's instructions; the body is forced inline so that it
// is compiled for those instructions too (the 16-Word FNV step then becomes
// one vector multiply and one XOR per parent) and never shared as an
// out-of-line copy between paths.

#include <cstdint>
#include <cstring>

#include "refhash/item_divisor.h"
#include "refhash/little_endian.h"

namespace refhash::detail {

constexpr std::uint32_t kBatchFnvPrime = 0x01000193u;
constexpr std::uint32_t kBatchParents = 256;
constexpr std::size_t kBatchItemBytes = 64;

// Width rows of 16 Words, each hashed in place with Keccak-512 (64 bytes in, 64 out).
template <unsigned Width>
using HashRows = void (*)(std::uint32_t (*rows)[16]);

// Items first .. first + count - 1 (count <= Width) into out. Rows past count
// are derived too, from indices that may wrap past 2^32 - 1, and thrown away.
template <unsigned Width, HashRows<Width> hashRows>
inline __attribute__((always_inline)) void deriveBatch(const std::uint8_t* cache, const ItemDivisor& items,
                                                       std::uint32_t first, std::uint32_t count, std::uint32_t* out) {
    alignas(64) std::uint32_t mix[Width][16];
    for (unsigned i = 0; i < Width; ++i) {
        const std::uint32_t index = first + i;
        std::memcpy(mix[i], cache + std::size_t{remainder(index, items)} * kBatchItemBytes, kBatchItemBytes);
        mix[i][0] ^= index;
    }
    hashRows(mix);

    for (std::uint32_t j = 0; j < kBatchParents; ++j) {
        // All Width parents are found before any is read, so that the loads of
        // the different items are in flight together.
        const std::uint8_t* parents[Width];
        for (unsigned i = 0; i < Width; ++i) {
            const std::uint32_t selector = ((first + i) ^ j) * kBatchFnvPrime ^ mix[i][j % 16];
            parents[i] = cache + std::size_t{remainder(selector, items)} * kBatchItemBytes;
        }
        for (unsigned i = 0; i < Width; ++i) {
            for (unsigned k = 0; k < 16; ++k)
                mix[i][k] = mix[i][k] * kBatchFnvPrime ^ loadLe32(parents[i] + 4 * k);
        }
    }

    hashRows(mix);
    std::memcpy(out, mix, std::size_t{count} * kBatchItemBytes);
}

// All items of the range, Width at a time.
template <unsigned Width, HashRows<Width> hashRows>
inline __attribute__((always_inline)) void deriveRange(const std::uint8_t* cache, std::uint32_t itemCount,
                                                       std::uint32_t first, std::uint32_t count, std::uint32_t* out) {
    const ItemDivisor items = makeItemDivisor(itemCount);
    // done is 64 bits wide: for a count near 2^32 a 32-bit one would wrap to 0.
    for (std::uint64_t done = 0; done < count; done += Width) {
        const std::uint64_t left = count - done;
        deriveBatch<Width, hashRows>(cache, items, first + static_cast<std::uint32_t>(done),
                                     static_cast<std::uint32_t>(left < Width ? left : Width), out + 16 * done);
    }
}

// The entry of each path (the files derive_path_*.cpp).
void deriveItemsPlain(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t first, std::uint32_t count,
                      std::uint32_t* out);
void deriveItemsAvx2(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t first, std::uint32_t count,
                     std::uint32_t* out);
void deriveItemsAvx512(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t first, std::uint32_t count,
                       std::uint32_t* out);

}  // namespace refhash::detail
