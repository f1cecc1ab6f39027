// The host's search against the search worked out from its definition
// (tests/expected_results/search_oracle), on datasets whose page counts are
// prime, a power of two and 1, held and synthetic, on every code path this
// processor runs, one thread and several.

#include "refhash/search_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cachegen/generated_cache.h"
#include "refhash/derive_items.h"
#include "refhash/parallel_derive.h"
#include "refhash/search_dataset.h"
#include "refhash/search_solutions.h"
#include "search_oracle.h"

using namespace refhash;

namespace {

constexpr std::uint64_t kTop = ~std::uint64_t{0};

// A dataset for the search and the same pages as the oracle reads them.
struct TestDataset {
    std::string name;
    std::vector<std::uint32_t> items;  // empty for a synthetic dataset
    std::uint32_t syntheticPages = 0;

    SearchDataset view() const {
        return items.empty() ? SearchDataset::synthetic(syntheticPages)
                             : SearchDataset::ofItems(items.data(), items.size() / 16);
    }
    expected::PageSource pages() const {
        if (items.empty()) return expected::syntheticPageByDefinition;
        return expected::pagesOfItems(items);
    }
    std::uint32_t pageCount() const {
        return items.empty() ? syntheticPages : static_cast<std::uint32_t>(items.size() / 32);
    }
};

// Items 0 .. itemCount - 1 derived from the generated Cache.
TestDataset derived(const std::string& name, std::uint32_t itemCount) {
    static const std::vector<std::uint8_t> cache = [] {
        std::vector<std::uint8_t> blocks(std::size_t{cachegen::kGeneratedCacheItems} * 64);
        cachegen::fillGeneratedCache(blocks.data(), cachegen::kGeneratedCacheItems);
        return blocks;
    }();
    TestDataset dataset{name, std::vector<std::uint32_t>(std::size_t{itemCount} * 16)};
    deriveItemsParallel(cache.data(), cachegen::kGeneratedCacheItems, 0, itemCount, dataset.items.data());
    return dataset;
}

const std::vector<TestDataset>& datasets() {
    static const std::vector<TestDataset> all = [] {
        std::vector<TestDataset> made;
        made.push_back(derived("DerivedPrimePages", 2 * 1021));
        made.push_back(derived("DerivedPowerOfTwoPages", 2 * 512));
        made.push_back(derived("OnePage", 2));
        // Page indices whose byte offsets pass 2^32 and 2^37: a 32-bit offset
        // or index anywhere would read another page.
        made.push_back(TestDataset{"SyntheticOver4GiB", {}, (1u << 25) + 15});
        made.push_back(TestDataset{"SyntheticLargestPageCount", {}, 0xFFFFFFFFu});
        return made;
    }();
    return all;
}

expected::Bytes32 headerOf(std::uint8_t (*byteAt)(unsigned)) {
    expected::Bytes32 header{};
    for (unsigned i = 0; i < 32; ++i)
        header[i] = byteAt(i);
    return header;
}

// Every byte different (Word order and byte order show), all zero, all ones.
const expected::Bytes32 kHeaders[] = {
    headerOf([](unsigned i) { return static_cast<std::uint8_t>(0x11 * (i % 16) + i / 16); }),
    headerOf([](unsigned) { return std::uint8_t{0}; }),
    headerOf([](unsigned) { return std::uint8_t{0xFF}; }),
};

// Low and high Words, the crossing of 2^32, the last nonce.
const std::uint64_t kNonces[] = {0, 1, 0xFFFFFFFFull, 0x100000000ull, 0x0123456789ABCDEFull, kTop};

void expectSame(const SearchResult& got, const expected::SearchOutcome& want, const std::string& what) {
    EXPECT_EQ(got.finalHash, want.finalHash) << what;
    EXPECT_EQ(got.mixDigest, want.mixDigest) << what;
}

std::string nonceText(std::uint64_t nonce) {
    return "nonce " + std::to_string(nonce);
}

class SearchOverDataset : public ::testing::TestWithParam<std::size_t> {
  protected:
    const TestDataset& dataset() const { return datasets()[GetParam()]; }
};

TEST_P(SearchOverDataset, OneNonceMatchesTheDefinition) {
    const TestDataset& d = dataset();
    ASSERT_EQ(d.view().pages(), d.pageCount());
    for (const expected::Bytes32& header : kHeaders) {
        for (std::uint64_t nonce : kNonces) {
            expectSame(searchHash(d.view(), header, nonce),
                       expected::searchByDefinition(d.pages(), d.pageCount(), header, nonce), nonceText(nonce));
        }
    }
}

// Ranges whose lengths are no multiple of any path's width, across 2^32 and
// across the wrap from 2^64 - 1 to 0, on each path.
TEST_P(SearchOverDataset, EveryPathMatchesTheDefinitionOverRanges) {
    const TestDataset& d = dataset();
    struct Range {
        std::uint64_t first;
        std::uint64_t count;
    };
    const Range ranges[] = {{0, 1}, {0xFFFFFFFFull - 20, 45}, {kTop - 8, 19}};
    for (DerivePath path : {DerivePath::Plain, DerivePath::Avx2, DerivePath::Avx512}) {
        if (!setSearchPath(path)) continue;
        for (const Range& range : ranges) {
            std::vector<SearchResult> got(range.count);
            searchNonces(d.view(), kHeaders[0], range.first, range.count, got.data());
            for (std::uint64_t i = 0; i < range.count; ++i) {
                const std::uint64_t nonce = range.first + i;
                expectSame(got[i], expected::searchByDefinition(d.pages(), d.pageCount(), kHeaders[0], nonce),
                           std::string(derivePathName(path)) + ", " + nonceText(nonce));
            }
        }
    }
    setSearchPath(DerivePath::Auto);
}

INSTANTIATE_TEST_SUITE_P(Datasets, SearchOverDataset, ::testing::Range<std::size_t>(0, 5),
                         [](const ::testing::TestParamInfo<std::size_t>& info) { return datasets()[info.param].name; });

TEST(SearchAllCores, EqualsOneThreadAcrossChunkBoundaries) {
    const TestDataset& d = datasets()[0];
    const std::uint64_t first = 0xFFFFFFFFull - 1500;
    const std::uint64_t count = 3 * 1024 + 37;
    std::vector<SearchResult> one(count), several(count);
    searchNonces(d.view(), kHeaders[0], first, count, one.data());
    for (unsigned threads : {2u, 3u}) {
        std::fill(several.begin(), several.end(), SearchResult{});
        searchNoncesParallel(d.view(), kHeaders[0], first, count, several.data(), threads);
        for (std::uint64_t i = 0; i < count; ++i) {
            ASSERT_EQ(several[i].finalHash, one[i].finalHash) << threads << " threads, " << nonceText(first + i);
            ASSERT_EQ(several[i].mixDigest, one[i].mixDigest) << threads << " threads, " << nonceText(first + i);
        }
    }
    // The one-thread results themselves, spot-checked at both ends and at a chunk's edge.
    for (std::uint64_t i : {std::uint64_t{0}, std::uint64_t{1023}, std::uint64_t{1024}, count - 1})
        expectSame(one[i], expected::searchByDefinition(d.pages(), d.pageCount(), kHeaders[0], first + i),
                   nonceText(first + i));
}

// Solutions at targets placed on the heads of real results: the head itself
// solves (at most the target), one less does not.
TEST(Solutions, AreExactlyTheNoncesAtOrBelowTheTarget) {
    const TestDataset& d = datasets()[0];
    const std::uint64_t first = 0xFFFFFFFFull - 300;
    const std::uint64_t count = 700;
    std::vector<std::uint64_t> heads(count);
    for (std::uint64_t i = 0; i < count; ++i)
        heads[i] =
            expected::headOf(expected::searchByDefinition(d.pages(), d.pageCount(), kHeaders[0], first + i).finalHash);
    std::vector<std::uint64_t> sorted = heads;
    std::sort(sorted.begin(), sorted.end());

    for (std::uint64_t target : {sorted[0] - 1, sorted[0], sorted[6], sorted[6] - 1, sorted[count / 2], kTop}) {
        std::vector<std::uint64_t> want;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (heads[i] <= target) want.push_back(first + i);
        }
        std::vector<std::uint64_t> got;
        for (const Solution& solution : findSolutions(d.view(), kHeaders[0], first, count, target, 2)) {
            got.push_back(solution.nonce);
            EXPECT_EQ(hashHead(solution.finalHash), heads[solution.nonce - first]) << nonceText(solution.nonce);
        }
        EXPECT_EQ(got, want) << "target " << target;
    }
}

TEST(Target, ReadsTheFirstEightBytesBigEndian) {
    struct Case {
        std::uint8_t bytes[9];  // the hash's first 9 bytes; the rest are 0xFF
        std::uint64_t head;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0xFF}, 0},
        {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09}, 0x0102030405060708ull},
        {{0x80, 0, 0, 0, 0, 0, 0, 0x01, 0}, 0x8000000000000001ull},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0}, kTop},
    };
    for (const Case& c : cases) {
        std::array<std::uint8_t, 32> hash;
        hash.fill(0xFF);
        std::memcpy(hash.data(), c.bytes, sizeof c.bytes);
        EXPECT_EQ(hashHead(hash), c.head);
        EXPECT_EQ(hashHead(hash), expected::headOf(hash));
        EXPECT_TRUE(meetsTarget(hash, c.head));
        EXPECT_TRUE(meetsTarget(hash, kTop));
        if (c.head > 0) {
            EXPECT_FALSE(meetsTarget(hash, c.head - 1));
        }
    }
}

TEST(SyntheticPages, FollowTheirDefinitionAndFillAnyRange) {
    for (std::uint32_t page : {0u, 1u, 1u << 25, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        std::uint32_t words[kPageWords];
        syntheticPage(page, words);
        const expected::PageBytes want = expected::syntheticPageByDefinition(page);
        EXPECT_EQ(std::memcmp(words, want.data(), kPageBytes), 0) << "page " << page;
    }
    // A fill that starts mid-chunk and ends at the last page, on several threads.
    const std::uint32_t first = 0xFFFFFFFFu - 1300;
    const std::uint32_t count = 1301;
    std::vector<std::uint32_t> filled(std::size_t{count} * kPageWords + 1, 0xA5A5A5A5u);
    fillSyntheticPages(first, count, filled.data(), 3);
    for (std::uint32_t n = 0; n < count; ++n) {
        std::uint32_t words[kPageWords];
        syntheticPage(first + n, words);
        ASSERT_EQ(std::memcmp(words, filled.data() + std::size_t{n} * kPageWords, kPageBytes), 0) << "page " << n;
    }
    EXPECT_EQ(filled.back(), 0xA5A5A5A5u) << "written past the last page";
}

}  // namespace
