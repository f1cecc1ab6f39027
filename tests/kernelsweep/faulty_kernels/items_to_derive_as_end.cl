/* Mistake: itemsToDerive is read as the end of the range (one past its last
 * dataset index) instead of a count, so the last startIndex items are never
 * derived, and nothing at all when startIndex >= itemsToDerive. */
kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    uint index = startIndex + (uint)get_global_id(0);
    if (index >= itemsToDerive) {
        return;
    }

    uint mix[ITEM_WORDS];
    deriveItem(cache, itemCount, index, mix);

    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[(index - startIndex) * ITEM_WORDS + w] = mix[w];
    }
}
