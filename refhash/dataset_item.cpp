#include "refhash/dataset_item.h"

#include <cstring>

#include "refhash/keccak_sponge.h"
#include "refhash/little_endian.h"

namespace refhash {

using detail::loadLe32;

std::uint32_t fnvMix(std::uint32_t x, std::uint32_t y) {
    return (x * kFnvPrime) ^ y;
}

void deriveItem(const std::uint8_t* cacheItems, std::uint32_t itemCount, std::uint32_t itemIndex,
                std::uint32_t* outItem) {
    // The cache is read bytewise (memcpy loads): its writer stores 16-bit
    // values and its alignment is the caller's. outItem is the mix itself.
    std::memcpy(outItem, cacheItems + std::size_t{itemIndex % itemCount} * kItemBytes, kItemBytes);
    outItem[0] ^= itemIndex;
    keccak512(outItem, kItemBytes, outItem);

    for (std::uint32_t j = 0; j < kParentCount; ++j) {
        const std::uint32_t parent = fnvMix(itemIndex ^ j, outItem[j % kItemWords]) % itemCount;
        const std::uint8_t* parentItem = cacheItems + std::size_t{parent} * kItemBytes;
        for (std::uint32_t k = 0; k < kItemWords; ++k) {
            outItem[k] = fnvMix(outItem[k], loadLe32(parentItem + 4 * k));
        }
    }

    keccak512(outItem, kItemBytes, outItem);
}

}  // namespace refhash
