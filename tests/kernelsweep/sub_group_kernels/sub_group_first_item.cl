/* Correct: the item index rebuilt from the sub-group, whatever its size: the
 * lane by an exclusive scan of ones, the sub-group's first item shared by its
 * first lane, checked against the sub-group's size by a reduction and by
 * sub_group_all and sub_group_any. Every work-item reaches the calls. */
#ifdef cl_khr_subgroups
uint laneByScan(void) {
    return sub_group_scan_exclusive_add(1u);
}

uint subGroupFirstItem(uint groupFirst) {
    uint count = sub_group_reduce_add(1u);
    uint first = sub_group_broadcast(groupFirst + (uint)(get_sub_group_id() * get_max_sub_group_size()), 0u);
    int agreed = sub_group_all(count == get_sub_group_size()) & !sub_group_any(laneByScan() != get_sub_group_local_id());
    return agreed ? first : 0xffffffffu;
}
#endif

kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    uint place = (uint)get_global_id(0);
#ifdef cl_khr_subgroups
    uint groupFirst = (uint)(get_group_id(0) * get_local_size(0));
    uint i = subGroupFirstItem(groupFirst) + laneByScan();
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
