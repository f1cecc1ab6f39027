/* Mistake: the index is made a dataset index, then startIndex is added again. */
kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    uint index = startIndex + (uint)get_global_id(0);
    if (index - startIndex >= itemsToDerive) {
        return;
    }

    uint mix[ITEM_WORDS];
    deriveItem(cache, itemCount, startIndex + index, mix);

    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[(index - startIndex) * ITEM_WORDS + w] = mix[w];
    }
}
