/* Mistake: no check against itemsToDerive, so the spare work-items of a last,
 * partial work-group write items nobody asked for. */
kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    uint i = (uint)get_global_id(0);

    uint mix[ITEM_WORDS];
    deriveItem(cache, itemCount, startIndex + i, mix);

    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[i * ITEM_WORDS + w] = mix[w];
    }
}
