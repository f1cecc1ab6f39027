// The host's search over epoch 0's whole dataset (1 GiB, derived on every
// core) against a light evaluation: the search worked out from its
// definition, with each of the 128 items a nonce reads derived on its own
// from the epoch's Cache by deriveItem. Peak memory about 1.1 GiB; it runs
// alone.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "cachegen/epoch_cache.h"
#include "refhash/dataset_item.h"
#include "refhash/derived_dataset.h"
#include "refhash/search_hash.h"
#include "search_oracle.h"

using namespace refhash;

namespace {

TEST(EpochZeroSearch, MatchesTheLightEvaluation) {
#if defined(__SANITIZE_ADDRESS__)
    // A gigabyte derived in the unoptimised sanitizer build takes far too long;
    // the code it runs is the small datasets' in search_hash_tests, checked there.
    GTEST_SKIP() << "checked in the optimised build";
#endif
    const std::uint32_t cacheItems = cachegen::epochCacheItems(0);
    std::vector<std::uint8_t> cache(std::size_t{cacheItems} * kItemBytes);
    cachegen::fillEpochCache(0, cache.data());
    const std::uint32_t datasetItems = cachegen::epochDatasetItems(0);

    const DerivedDataset dataset = DerivedDataset::derive(cache.data(), cacheItems, datasetItems);
    const expected::PageSource light = [&](std::uint32_t page) {
        expected::PageBytes bytes{};
        for (std::uint32_t half = 0; half < 2; ++half) {
            std::uint32_t item[kItemWords];
            deriveItem(cache.data(), cacheItems, 2 * page + half, item);
            std::memcpy(bytes.data() + 64 * half, item, 64);
        }
        return bytes;
    };

    expected::Bytes32 header{};
    for (unsigned i = 0; i < 32; ++i)
        header[i] = static_cast<std::uint8_t>(0xA0 + i);
    const std::uint64_t first = 0xFFFFFFFFull - 4;
    const std::uint64_t count = 10;
    std::vector<SearchResult> got(count);
    searchNoncesParallel(dataset.view(), header, first, count, got.data());
    for (std::uint64_t i = 0; i < count; ++i) {
        const expected::SearchOutcome want = expected::searchByDefinition(light, datasetItems / 2, header, first + i);
        EXPECT_EQ(got[i].finalHash, want.finalHash) << "nonce " << first + i;
        EXPECT_EQ(got[i].mixDigest, want.mixDigest) << "nonce " << first + i;
    }
}

}  // namespace
