/* Mistake: the mix is kept in one scratch array in global memory indexed by
 * the local id, which the work-items of every work-group share: work-items
 * with the same local id in different groups overwrite each other's mix. */
global uint scratch[64 * ITEM_WORDS];

kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    uint i = (uint)get_global_id(0);
    if (i >= itemsToDerive) {
        return;
    }

    uint mix[ITEM_WORDS];
    deriveItem(cache, itemCount, startIndex + i, mix);

    global uint* mine = scratch + get_local_id(0) * ITEM_WORDS;
    for (int w = 0; w < ITEM_WORDS; ++w) {
        mine[w] = mix[w];
    }
    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[i * ITEM_WORDS + w] = mine[w];
    }
}
