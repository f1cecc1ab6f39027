#include "driver/reference_row.h"

#include "driver/run_layout.h"
#include "refhash/dataset_item.h"

void computeReferenceRow(const std::uint8_t* blocks, std::uint32_t* resBlocks) {
    for (std::uint32_t itemIndex = 0; itemIndex < kItemsCompared; ++itemIndex) {
        refhash::deriveItem(blocks, kCacheItems, itemIndex, resBlocks + itemIndex * kWordsPerItem);
    }
}
