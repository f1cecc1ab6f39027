/* Mistake: the item index assumes work-groups of 64 without declaring it
 * (no reqd_work_group_size), so in larger work-groups the groups overlap and
 * the items past 64 times the group count are never written. */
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
