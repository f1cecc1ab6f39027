/* Mistake: the item index is the work-item's place in its group, so every
 * work-group derives and writes items 0..63 again. */
kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    uint i = (uint)get_local_id(0);
    if (i >= itemsToDerive) {
        return;
    }

    uint mix[ITEM_WORDS];
    deriveItem(cache, itemCount, startIndex + i, mix);

    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[i * ITEM_WORDS + w] = mix[w];
    }
}
