#include "refhash/dataset_item.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hex.h"

using namespace refhash;

namespace {

using Item = std::array<std::uint32_t, 16>;
using refhash_test::wordsFromHex;

TEST(FnvMix, MultipliesTheFirstOperandModulo2To32) {
    struct Case {
        std::uint32_t x;
        std::uint32_t y;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {1, 0, 0x01000193u},           {0xFFFFFFFFu, 0, 0xFEFFFE6Du},  // -1 * prime wraps to its two's complement
        {0, 0xDEADBEEFu, 0xDEADBEEFu}, {2, 1, 0x02000327u},            // only x is multiplied:
        {1, 2, 0x01000191u},                                           // swapping the operands changes the result
        {0x10000, 0, 0x01930000u},                                     // high bits of the product are dropped
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fnvMix(c.x, c.y), c.expected) << std::hex << "fnvMix(0x" << c.x << ", 0x" << c.y << ")";
    }
}

// A cache of `count` items laid out as the driver writes it: bytes, Words
// little-endian, starting `offset` bytes into its storage so that the
// derivation cannot rely on Word alignment.
class Cache {
  public:
    Cache(std::uint32_t count, std::size_t offset) : count_(count), offset_(offset), bytes_(offset + 64 * count) {}

    void setWord(std::uint32_t item, unsigned word, std::uint32_t value) {
        std::uint8_t* p = data() + 64 * item + 4 * word;
        for (int b = 0; b < 4; ++b)
            p[b] = static_cast<std::uint8_t>(value >> (8 * b));
    }

    Item derive(std::uint32_t index) const {
        Item out{};
        deriveItem(data(), count_, index, out.data());
        return out;
    }

    std::uint8_t* data() { return bytes_.data() + offset_; }
    const std::uint8_t* data() const { return bytes_.data() + offset_; }

  private:
    std::uint32_t count_;
    std::size_t offset_;
    std::vector<std::uint8_t> bytes_;
};

// Word w of item k holds 16k + w.
Cache countingCache(std::size_t offset) {
    Cache cache(3, offset);
    for (std::uint32_t k = 0; k < 3; ++k) {
        for (unsigned w = 0; w < 16; ++w)
            cache.setWord(k, w, 16 * k + w);
    }
    return cache;
}

// Expected items computed independently from the published definition of the
// dataset item (Keccak-512 with the original padding, FNV over 256 parents).
TEST(DeriveItem, KnownAnswersOnACountingCache) {
    struct Case {
        std::uint32_t index;
        std::string words;
    };
    const Case cases[] = {
        {0,
         "4429a2c3 dc8900ac 51fcc1f9 a65874cb 1ff87959 b92b7e43 9325a649 5640f9b0 "
         "27d2a637 b8f8dce1 b74229c3 1d9cc13d 7cd8b68a 6c6c748f c5ba95ed 04b6b25a"},
        {5,
         "84366dc2 f77df829 16269111 a1307347 5dedbdd1 93ebdfd8 7699a3a2 8936314c "
         "370a78f3 58ec2dbd cf89cbf4 11f3a5e5 03f4c65f 2a27c3e3 b1e08fdd 3f88b49e"},
    };
    for (std::size_t offset : {0, 1, 2}) {
        const Cache cache = countingCache(offset);
        for (const Case& c : cases) {
            const auto expected = wordsFromHex<std::uint32_t>(c.words);
            const Item item = cache.derive(c.index);
            EXPECT_EQ(std::vector<std::uint32_t>(item.begin(), item.end()), expected)
                << "index " << c.index << ", cache at byte offset " << offset;
        }
    }
}

// An index at or above the item count starts from the same cache item but is
// mixed into the seed and the parent choice in full.
TEST(DeriveItem, IndexBeyondTheCountIsNotARepeat) {
    const Cache cache = countingCache(0);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_NE(cache.derive(i), cache.derive(i + 3)) << "index " << i;
        EXPECT_NE(cache.derive(i + 3), cache.derive(i + 6)) << "index " << i + 3;
    }
}

// With one item every parent is item 0; a cache of identical copies of that
// item has different parents with the same contents, so the items agree. The
// one-item cache is allocated to its exact size, so a parent index that
// escaped the item count would also be caught by the address sanitizer.
TEST(DeriveItem, SingleItemCacheMatchesIdenticalCopies) {
    Cache single(1, 0);
    Cache copies(7, 0);
    for (unsigned w = 0; w < 16; ++w) {
        const std::uint32_t value = 0x01020304u * (w + 1) ^ 0xA5A5A5A5u;
        single.setWord(0, w, value);
        for (std::uint32_t k = 0; k < 7; ++k)
            copies.setWord(k, w, value);
    }
    for (std::uint32_t index : {0u, 1u, 6u, 63u, 0xFFFFFFFFu}) {
        EXPECT_EQ(single.derive(index), copies.derive(index)) << "index " << index;
    }
}

// No state carries over between calls, and what the output slot held before
// does not matter.
TEST(DeriveItem, IndependentOfOrderAndOfTheSlotsOldContents) {
    const Cache cache = countingCache(0);
    std::array<Item, 8> forward{};
    for (std::uint32_t i = 0; i < 8; ++i)
        deriveItem(cache.data(), 3, i, forward[i].data());

    std::array<Item, 8> backward;
    for (Item& item : backward)
        item.fill(0xFFFFFFFFu);
    for (std::uint32_t i = 8; i-- > 0;)
        deriveItem(cache.data(), 3, i, backward[i].data());

    EXPECT_EQ(forward, backward);
}

}  // namespace
