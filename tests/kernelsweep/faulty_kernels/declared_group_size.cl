/* Sound: the same work-group arithmetic as group_size_taken_as_64.cl, with
 * the size declared, so every launch uses work-groups of 64. */
__attribute__((reqd_work_group_size(64, 1, 1)))
kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    uint i = (uint)get_group_id(0) * 64 + (uint)get_local_id(0);
    if (i >= itemsToDerive) {
        return;
    }

    uint mix[ITEM_WORDS];
    deriveItem(cache, itemCount, startIndex + i, mix);

    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[i * ITEM_WORDS + w] = mix[w];
    }
}
