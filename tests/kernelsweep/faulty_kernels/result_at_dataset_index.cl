/* Mistake: item i goes to the result slot of its dataset index, far past the
 * end of the result buffer once startIndex is not 0. */
kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    uint i = (uint)get_global_id(0);
    if (i >= itemsToDerive) {
        return;
    }

    uint mix[ITEM_WORDS];
    deriveItem(cache, itemCount, startIndex + i, mix);

    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[(size_t)(startIndex + i) * ITEM_WORDS + w] = mix[w];
    }
}
