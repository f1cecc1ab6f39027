/* Mistake: the item index is built from the work-item's lane in a wave of 32
 * (get_local_id & 31), as if work-groups were one 32-wide wave, but each
 * work-item writes at its own place: in work-groups of 64 the second half
 * writes the first half's items again, wrong items at local ids 32..63. */
kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    uint place = (uint)get_global_id(0);
    if (place >= itemsToDerive) {
        return;
    }
    uint lane = (uint)get_local_id(0) & 31u;
    uint i = (uint)(get_group_id(0) * get_local_size(0)) + lane;

    uint mix[ITEM_WORDS];
    deriveItem(cache, itemCount, startIndex + i, mix);

    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[place * ITEM_WORDS + w] = mix[w];
    }
}
