/* Mistake: the end of the range is computed as startIndex + itemsToDerive in
 * 32 bits, and each work-item compares its dataset index with it. Right for
 * every range below the top of the index range; for one that ends at
 * 2^32 - 1 the sum wraps to 0, and no item is written. */
kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    uint end = startIndex + itemsToDerive;
    uint index = startIndex + (uint)get_global_id(0);
    if (index >= end) {
        return;
    }

    uint mix[ITEM_WORDS];
    deriveItem(cache, itemCount, index, mix);

    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[(index - startIndex) * ITEM_WORDS + w] = mix[w];
    }
}
