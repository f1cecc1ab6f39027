#include "bench/derive_item_parts.h"

#include <cstring>

namespace {

constexpr std::uint32_t kFnvPrime = 0x01000193u;
constexpr std::uint32_t kParentCount = 256;
constexpr std::uint32_t kItemWords = 16;
constexpr std::uint32_t kItemBytes = 64;
constexpr std::uint32_t kFixedItemCount = 12345;

enum class ParentRule { FromMix, FixedCount, NoRemainder, Independent, HotItems };

inline std::uint32_t fnv(std::uint32_t x, std::uint32_t y) {
    return (x * kFnvPrime) ^ y;
}

inline std::uint32_t loadWord(const std::uint8_t* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

template <ParentRule rule>
inline std::uint32_t parentOf(std::uint32_t itemCount, std::uint32_t itemIndex, std::uint32_t j,
                              const std::uint32_t* mix) {
    if constexpr (rule == ParentRule::FixedCount) {
        return fnv(itemIndex ^ j, mix[j % kItemWords]) % kFixedItemCount;
    } else if constexpr (rule == ParentRule::NoRemainder) {
        return fnv(itemIndex ^ j, mix[j % kItemWords]) >> 19;
    } else if constexpr (rule == ParentRule::Independent) {
        return fnv(itemIndex ^ j, j) % itemCount;
    } else if constexpr (rule == ParentRule::HotItems) {
        return (fnv(itemIndex ^ j, mix[j % kItemWords]) % itemCount) & 63u;
    } else {
        return fnv(itemIndex ^ j, mix[j % kItemWords]) % itemCount;
    }
}

template <ParentRule rule>
void mixParentsWith(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t itemIndex, std::uint32_t* mix) {
    for (std::uint32_t j = 0; j < kParentCount; ++j) {
        const std::uint8_t* parent = cache + std::size_t{parentOf<rule>(itemCount, itemIndex, j, mix)} * kItemBytes;
        for (std::uint32_t k = 0; k < kItemWords; ++k) {
            mix[k] = fnv(mix[k], loadWord(parent + 4 * k));
        }
    }
}

}  // namespace

void seedMix(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t itemIndex, std::uint32_t* mix) {
    std::memcpy(mix, cache + std::size_t{itemIndex % itemCount} * kItemBytes, kItemBytes);
    mix[0] ^= itemIndex;
}

void mixParents(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t itemIndex, std::uint32_t* mix) {
    mixParentsWith<ParentRule::FromMix>(cache, itemCount, itemIndex, mix);
}

void mixParentsFixedCount(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t itemIndex,
                          std::uint32_t* mix) {
    mixParentsWith<ParentRule::FixedCount>(cache, itemCount, itemIndex, mix);
}

void mixParentsNoRemainder(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t itemIndex,
                           std::uint32_t* mix) {
    mixParentsWith<ParentRule::NoRemainder>(cache, itemCount, itemIndex, mix);
}

void mixParentsIndependent(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t itemIndex,
                           std::uint32_t* mix) {
    mixParentsWith<ParentRule::Independent>(cache, itemCount, itemIndex, mix);
}

void mixParentsHotItems(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t itemIndex,
                        std::uint32_t* mix) {
    mixParentsWith<ParentRule::HotItems>(cache, itemCount, itemIndex, mix);
}
