/* Correct, written for a compiler with sub-groups and without asking for
 * them: neighbours swap their items through local memory behind a
 * sub_group_barrier (neighbours 2k and 2k + 1 share every sub-group), with no
 * #ifdef around it. Work-groups of up to 256 work-items. */
kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    local uint staged[256 * ITEM_WORDS];
    uint lid = (uint)get_local_id(0);
    uint place = (uint)get_global_id(0);
    uint partner = place ^ 1u;
    uint mix[ITEM_WORDS];
    deriveItem(cache, itemCount, startIndex + partner, mix);
    for (int w = 0; w < ITEM_WORDS; ++w) {
        staged[lid * ITEM_WORDS + w] = mix[w];
    }
    sub_group_barrier(CLK_LOCAL_MEM_FENCE);
    if (place >= itemsToDerive) {
        return;
    }
    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[place * ITEM_WORDS + w] = staged[(lid ^ 1u) * ITEM_WORDS + w];
    }
}
