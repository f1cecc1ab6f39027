// The Cache from the generator's first draw on. This executable holds this one
// test only, so the generator is in its starting state when the test begins.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cachegen/generated_cache.h"
#include "kernelcheck/kernel_contract.h"

using namespace kernelcheck;

namespace {

// The Windows C library's rand() from its unseeded start, written out here
// independently of the tool's generator.
class UnseededMsvcRand {
  public:
    std::uint16_t next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<std::uint16_t>((state_ >> 16) & 0x7FFFu);
    }

  private:
    std::uint32_t state_ = 1;
};

std::uint16_t valueAt(const std::vector<std::uint8_t>& blocks, std::size_t valueIndex) {
    return static_cast<std::uint16_t>(blocks[2 * valueIndex] | (blocks[2 * valueIndex + 1] << 8));
}

std::uint32_t wordAt(const std::vector<std::uint8_t>& blocks, std::size_t wordIndex) {
    const std::uint8_t* b = blocks.data() + 4 * wordIndex;
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

TEST(TestCache, HoldsTheGeneratorsDrawsInOrderAsLittleEndian16BitValues) {
    std::vector<std::uint8_t> blocks(kCacheBytes, 0xEE);
    cachegen::fillCache(blocks.data());

    // The first draw is 41, the low half of Word 0; the second is its high half.
    EXPECT_EQ(blocks[0], 41);
    EXPECT_EQ(blocks[1], 0);
    UnseededMsvcRand rand;
    const std::uint16_t first = rand.next();
    const std::uint16_t second = rand.next();
    EXPECT_EQ(wordAt(blocks, 0), (static_cast<std::uint32_t>(second) << 16) | first);

    UnseededMsvcRand sequence;
    const std::size_t draws = kCacheBytes / 2;
    ASSERT_EQ(draws, 12345u * 32u);
    for (std::size_t n = 0; n < draws; ++n) {
        ASSERT_EQ(valueAt(blocks, n), sequence.next())
            << "draw " << n << " (Item " << n / 32 << ", value " << n % 32 << ")";
    }
    // The last draw is the high half of the Cache's last Word.
    UnseededMsvcRand upToLast;
    std::uint16_t last = 0;
    for (std::size_t n = 0; n < draws; ++n)
        last = upToLast.next();
    EXPECT_EQ(wordAt(blocks, kCacheBytes / 4 - 1) >> 16, last);

    for (std::size_t w = 0; w < kCacheBytes / 4; ++w) {
        ASSERT_EQ(wordAt(blocks, w) & 0x80008000u, 0u) << "Word " << w;
    }

    // The generator is never reseeded: the next draw continues the sequence.
    EXPECT_EQ(cachegen::cacheRand(), sequence.next());
}

}  // namespace
