#include "kernelcheck/reference_row.h"

#include "kernelcheck/kernel_contract.h"
#include "refhash/dataset_item.h"

namespace kernelcheck {

void computeReferenceRow(const std::uint8_t* blocks, std::uint32_t* resBlocks) {
    for (std::uint32_t itemIndex = 0; itemIndex < kItemsCompared; ++itemIndex) {
        refhash::deriveItem(blocks, kCacheItems, itemIndex, resBlocks + itemIndex * kItemWords);
    }
}

}  // namespace kernelcheck
