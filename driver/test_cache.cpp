#include "driver/test_cache.h"

#include "driver/run_layout.h"

namespace {

std::uint32_t generatorState = 1;

}  // namespace

int cacheRand() {
    generatorState = generatorState * 214013u + 2531011u;
    return static_cast<int>((generatorState >> 16) & 0x7FFFu);
}

void fillCache(std::uint8_t* blocks) {
    constexpr std::size_t kValuesPerItem = kItemBytes / 2;
    for (std::size_t item = 0; item < kCacheItems; ++item) {
        std::uint8_t* itemBytes = blocks + item * kItemBytes;
        for (std::size_t k = 0; k < kValuesPerItem; ++k) {
            const auto value = static_cast<std::uint16_t>(cacheRand());
            itemBytes[2 * k] = static_cast<std::uint8_t>(value & 0xFFu);
            itemBytes[2 * k + 1] = static_cast<std::uint8_t>(value >> 8);
        }
    }
}
