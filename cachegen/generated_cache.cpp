#include "cachegen/generated_cache.h"

namespace cachegen {

namespace {

CacheRandom processGenerator;

template <typename Draw>
void fillItems(std::uint8_t* blocks, std::uint32_t itemCount, Draw&& draw) {
    constexpr std::size_t kValuesPerItem = kItemBytes / 2;
    for (std::size_t item = 0; item < itemCount; ++item) {
        std::uint8_t* itemBytes = blocks + item * kItemBytes;
        for (std::size_t k = 0; k < kValuesPerItem; ++k) {
            const auto value = static_cast<std::uint16_t>(draw());
            itemBytes[2 * k] = static_cast<std::uint8_t>(value & 0xFFu);
            itemBytes[2 * k + 1] = static_cast<std::uint8_t>(value >> 8);
        }
    }
}

}  // namespace

int cacheRand() {
    return processGenerator.next();
}

void fillCache(std::uint8_t* blocks) {
    fillItems(blocks, kGeneratedCacheItems, cacheRand);
}

void fillGeneratedCache(std::uint8_t* blocks, std::uint32_t itemCount) {
    CacheRandom generator;
    fillItems(blocks, itemCount, [&generator] { return generator.next(); });
}

}  // namespace cachegen
