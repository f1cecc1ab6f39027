#pragma once
// The body that every code path of searchNonces shares: Width nonces searched
// side by side. Each round finds the Width pages before reading any, so that
// their loads (usually misses: the pages are random over the whole dataset)
// are in flight together. The path's file supplies the two digests.
//
// Internal linkage, as derive_batch.h: each path file keeps its own copy,
// compiled for its instructions.

#include <cstdint>
#include <cstring>

#include "refhash/dataset_item.h"
#include "refhash/item_divisor.h"
#include "refhash/search_dataset.h"
#include "refhash/search_hash.h"

namespace refhash::detail {
namespace {

// Nonces first .. first + count - 1 (count <= Width) into out. Rows past count
// are searched too, from nonces that may wrap past 2^64 - 1, and thrown away.
// seeds(header, first, seed) makes the Width seeds of nonces first + i;
// finals(seed, digest, hash) the Width final hashes.
template <unsigned Width, class Seeds, class Finals>
inline void searchBatch(const SearchDataset& dataset, const ItemDivisor& pages, const std::uint64_t* header,
                        std::uint64_t first, unsigned count, SearchResult* out, Seeds seeds, Finals finals) {
    alignas(64) std::uint64_t seed[Width][8];
    seeds(header, first, seed);

    alignas(64) std::uint32_t mix[Width][kPageWords];
    std::uint32_t seedWord0[Width];
    for (unsigned i = 0; i < Width; ++i) {
        std::memcpy(mix[i], seed[i], 64);
        std::memcpy(mix[i] + 16, seed[i], 64);
        seedWord0[i] = mix[i][0];
    }

    alignas(64) std::uint32_t scratch[Width][kPageWords];
    for (std::uint32_t r = 0; r < kSearchRounds; ++r) {
        const std::uint32_t* page[Width];
        for (unsigned i = 0; i < Width; ++i) {
            const std::uint32_t selector = (r ^ seedWord0[i]) * kFnvPrime ^ mix[i][r % kPageWords];
            page[i] = dataset.page(remainder(selector, pages), scratch[i]);
        }
        for (unsigned i = 0; i < Width; ++i) {
            std::uint32_t words[kPageWords];
            std::memcpy(words, page[i], kPageBytes);
            for (unsigned w = 0; w < kPageWords; ++w)
                mix[i][w] = mix[i][w] * kFnvPrime ^ words[w];
        }
    }

    alignas(64) std::uint64_t digest[Width][4];
    for (unsigned i = 0; i < Width; ++i) {
        std::uint32_t words[8];
        for (unsigned k = 0; k < 8; ++k) {
            const std::uint32_t* m = mix[i] + 4 * k;
            words[k] = ((m[0] * kFnvPrime ^ m[1]) * kFnvPrime ^ m[2]) * kFnvPrime ^ m[3];
        }
        std::memcpy(digest[i], words, sizeof words);
    }

    alignas(64) std::uint64_t hash[Width][4];
    finals(seed, digest, hash);
    for (unsigned i = 0; i < count; ++i) {
        std::memcpy(out[i].finalHash.data(), hash[i], 32);
        std::memcpy(out[i].mixDigest.data(), digest[i], 32);
    }
}

// All nonces of the range, Width at a time.
template <unsigned Width, class Seeds, class Finals>
inline void searchRange(const SearchDataset& dataset, const std::uint64_t* header, std::uint64_t first,
                        std::uint64_t count, SearchResult* out, Seeds seeds, Finals finals) {
    const ItemDivisor pages = makeItemDivisor(dataset.pages());
    for (std::uint64_t done = 0; done < count; done += Width) {
        const std::uint64_t left = count - done;
        searchBatch<Width>(dataset, pages, header, first + done, static_cast<unsigned>(left < Width ? left : Width),
                           out + done, seeds, finals);
    }
}

}  // namespace
}  // namespace refhash::detail
