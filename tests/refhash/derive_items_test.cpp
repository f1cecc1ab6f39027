// deriveItems and deriveItemsParallel against deriveItem, item by item, on
// every code path this processor runs.

#include "refhash/derive_items.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cachegen/epoch_cache.h"
#include "cachegen/generated_cache.h"
#include "refhash/dataset_item.h"
#include "refhash/parallel_derive.h"

using namespace refhash;

namespace {

constexpr std::uint32_t kLastIndex = 0xFFFFFFFFu;
constexpr std::uint32_t kGuardWord = 0xA5A5A5A5u;
constexpr std::size_t kGuardWords = 16 * 17;  // more than one batch of the widest path

// A Cache allocated to its exact size (so that the address sanitizer sees any
// read past it), optionally starting `offset` bytes into its storage.
struct TestCache {
    std::uint32_t items;
    std::size_t offset;
    std::vector<std::uint8_t> storage;
    const std::uint8_t* data() const { return storage.data() + offset; }
};

// Full-range Words from a 64-bit mixing sequence: every bit, the top ones included, varies.
TestCache fullRangeCache(std::uint32_t items, std::size_t offset = 0) {
    TestCache cache{items, offset, std::vector<std::uint8_t>(offset + std::size_t{items} * 64)};
    std::uint64_t state = 0x9E3779B97F4A7C15ull * (items + 1);
    for (std::size_t b = 0; b < std::size_t{items} * 64; ++b) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        cache.storage[offset + b] = static_cast<std::uint8_t>(state >> 56);
    }
    return cache;
}

TestCache generatedTestCache(std::size_t offset = 0) {
    TestCache cache{cachegen::kGeneratedCacheItems, offset,
                    std::vector<std::uint8_t>(offset + cachegen::kGeneratedCacheItems * 64)};
    cachegen::fillGeneratedCache(cache.storage.data() + offset, cachegen::kGeneratedCacheItems);
    return cache;
}

// The epoch 0 Cache, made once per process: it takes about a second.
const TestCache& epochZeroCache() {
    static const TestCache cache = [] {
        const std::uint32_t items = cachegen::epochCacheItems(0);
        TestCache made{items, 0, std::vector<std::uint8_t>(std::size_t{items} * 64)};
        cachegen::fillEpochCache(0, made.storage.data());
        return made;
    }();
    return cache;
}

using DeriveRange = std::function<void(const TestCache&, std::uint32_t first, std::uint32_t count, std::uint32_t* out)>;

// Derives the range into a buffer followed by guard Words and compares every
// item with deriveItem's; a write past the range shows as a changed guard.
void expectRangeMatches(const TestCache& cache, std::uint32_t first, std::uint32_t count, const DeriveRange& derive,
                        const std::string& what) {
    std::vector<std::uint32_t> out(std::size_t{count} * 16 + kGuardWords, kGuardWord);
    derive(cache, first, count, out.data());

    std::size_t wrong = 0;
    for (std::uint32_t n = 0; n < count; ++n) {
        std::uint32_t expected[16];
        deriveItem(cache.data(), cache.items, first + n, expected);
        if (std::memcmp(expected, &out[16 * std::size_t{n}], sizeof expected) != 0 && ++wrong <= 3) {
            ADD_FAILURE() << what << ": item " << first + n << " differs from deriveItem's";
        }
    }
    EXPECT_EQ(wrong, 0u) << what << ": items differing of " << count;
    for (std::size_t g = std::size_t{count} * 16; g < out.size(); ++g) {
        if (out[g] != kGuardWord) {
            ADD_FAILURE() << what << ": Word " << g - std::size_t{count} * 16 << " past the range was written";
            break;
        }
    }
}

void deriveWithDeriveItems(const TestCache& cache, std::uint32_t first, std::uint32_t count, std::uint32_t* out) {
    deriveItems(cache.data(), cache.items, first, count, out);
}

struct RangeCase {
    const char* what;
    TestCache (*makeCache)();
    std::uint32_t first;
    std::uint32_t count;
};

const RangeCase kRangeCases[] = {
    {"test Cache, kernelcheck's items", [] { return generatedTestCache(); }, 0, 64},
    {"test Cache, a range across its item count", [] { return generatedTestCache(); }, 12300, 100},
    {"test Cache at an odd address", [] { return generatedTestCache(3); }, 7, 40},
    {"test Cache, one item", [] { return generatedTestCache(); }, 5, 1},
    {"test Cache, 15 items", [] { return generatedTestCache(); }, 5, 15},
    {"test Cache, 17 items", [] { return generatedTestCache(); }, 5, 17},
    {"test Cache, a range ending at the last index", [] { return generatedTestCache(); }, kLastIndex - 40, 41},
    {"test Cache, the last index alone", [] { return generatedTestCache(); }, kLastIndex, 1},
    {"1-Item Cache", [] { return fullRangeCache(1); }, 0, 17},
    {"1-Item Cache at the last indices", [] { return fullRangeCache(1); }, kLastIndex - 14, 15},
    {"3-Item Cache", [] { return fullRangeCache(3); }, 0, 33},
    {"3-Item Cache at an odd address", [] { return fullRangeCache(3, 1); }, 1000, 17},
    {"power-of-two Cache (4096 Items)", [] { return fullRangeCache(4096); }, 4000, 200},
    {"prime Cache of full-range Words (10007 Items)", [] { return fullRangeCache(10007); }, 0x80000000u, 47},
};

class DeriveItemsOnPath : public ::testing::TestWithParam<DerivePath> {
  protected:
    void SetUp() override {
        if (!derivePathAvailable(GetParam())) GTEST_SKIP() << "this processor does not run the path";
        ASSERT_TRUE(setDerivePath(GetParam()));
        ASSERT_EQ(activeDerivePath(), GetParam());
    }
    void TearDown() override { setDerivePath(DerivePath::Auto); }
};

TEST_P(DeriveItemsOnPath, EqualsDeriveItemOnEveryRange) {
    for (const RangeCase& c : kRangeCases) {
        expectRangeMatches(c.makeCache(), c.first, c.count, deriveWithDeriveItems, c.what);
    }
}

// A count of zero writes nothing at all.
TEST_P(DeriveItemsOnPath, EmptyRangeWritesNothing) {
    const TestCache cache = fullRangeCache(3);
    expectRangeMatches(cache, 10, 0, deriveWithDeriveItems, "empty range");
}

// The parallel layer cuts the range into chunks: ranges shorter than a
// chunk, not a multiple of one, and more threads than chunks.
TEST_P(DeriveItemsOnPath, ParallelEqualsDeriveItem) {
    struct Case {
        unsigned threads;
        std::uint32_t first;
        std::uint32_t count;
    };
    const Case cases[] = {{0, 0, 3100}, {1, 100, 300}, {2, 12000, 2049}, {3, kLastIndex - 2500, 2501}, {16, 7, 1500}};
    const TestCache cache = generatedTestCache();
    for (const Case& c : cases) {
        const auto parallel = [threads = c.threads](const TestCache& cache, std::uint32_t first, std::uint32_t count,
                                                    std::uint32_t* out) {
            deriveItemsParallel(cache.data(), cache.items, first, count, out, threads);
        };
        expectRangeMatches(cache, c.first, c.count, parallel,
                           std::to_string(c.threads) + " threads from " + std::to_string(c.first));
    }
}

std::string pathName(const ::testing::TestParamInfo<DerivePath>& info) {
    return derivePathName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Paths, DeriveItemsOnPath,
                         ::testing::Values(DerivePath::Plain, DerivePath::Avx2, DerivePath::Avx512), pathName);

// Real data: the last items of epoch 0's dataset over its 16 MB Cache, on
// every path in one test so that the Cache is made once.
TEST(DeriveItemsEpochZero, LastDatasetItemsOnEveryPath) {
    const TestCache& cache = epochZeroCache();
    const std::uint32_t last = cachegen::epochDatasetItems(0) - 1;
    for (DerivePath path : {DerivePath::Plain, DerivePath::Avx2, DerivePath::Avx512}) {
        if (!setDerivePath(path)) continue;
        expectRangeMatches(cache, last - 36, 37, deriveWithDeriveItems,
                           std::string("epoch 0 on path ") + derivePathName(path));
    }
    setDerivePath(DerivePath::Auto);
}

// Auto takes the widest path the processor runs; forcing a path the
// processor lacks is refused and leaves the path as it was. A path value no
// build has stands for the missing path on a processor that runs them all.
TEST(DerivePathChoice, AutoTakesTheWidestAndUnavailablePathsAreRefused) {
    ASSERT_TRUE(setDerivePath(DerivePath::Auto));
    const DerivePath widest = derivePathAvailable(DerivePath::Avx512) ? DerivePath::Avx512
                              : derivePathAvailable(DerivePath::Avx2) ? DerivePath::Avx2
                                                                      : DerivePath::Plain;
    EXPECT_EQ(activeDerivePath(), widest);

    ASSERT_TRUE(setDerivePath(DerivePath::Plain));
    std::vector<DerivePath> unavailable = {static_cast<DerivePath>(99)};
    for (DerivePath path : {DerivePath::Avx2, DerivePath::Avx512}) {
        if (!derivePathAvailable(path)) unavailable.push_back(path);
    }
    for (DerivePath path : unavailable) {
        const int value = static_cast<int>(path);
        EXPECT_FALSE(derivePathAvailable(path)) << value;
        EXPECT_FALSE(setDerivePath(path)) << value;
        EXPECT_EQ(activeDerivePath(), DerivePath::Plain) << value;
    }
    setDerivePath(DerivePath::Auto);
}

}  // namespace
