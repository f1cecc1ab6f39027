/* Mistake, on devices with sub-groups alone: the first item of a sub-group is
 * counted in sub-groups of 64. Right where sub-groups are waves of 64
 * (gfx900); with waves of 32 (gfx1030) local ids 32..63 of every work-group
 * derive items 64..95 of it. The first item is shared by the sub-group's
 * first lane from a helper; every work-item reaches the calls. */
#ifdef cl_khr_subgroups
uint subGroupFirstItem(uint groupFirst) {
    return sub_group_broadcast(groupFirst + (uint)get_sub_group_id() * 64u, 0u);
}
#endif

kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    uint place = (uint)get_global_id(0);
#ifdef cl_khr_subgroups
    uint groupFirst = (uint)(get_group_id(0) * get_local_size(0));
    uint i = subGroupFirstItem(groupFirst) + (uint)get_sub_group_local_id();
#else
    uint i = place;
#endif
    if (place >= itemsToDerive) {
        return;
    }

    uint mix[ITEM_WORDS];
    deriveItem(cache, itemCount, startIndex + i, mix);

    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[place * ITEM_WORDS + w] = mix[w];
    }
}
