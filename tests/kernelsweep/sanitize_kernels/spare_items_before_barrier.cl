/* Mistake: spare work-items (past itemsToDerive) return before the barrier
 * that the others wait at. A CPU device runs on; a GPU may hang or skip. */
kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    local uint staged[64 * ITEM_WORDS];
    uint lid = (uint)get_local_id(0);
    uint size = (uint)get_local_size(0);
    uint i = (uint)get_global_id(0);
    if (i >= itemsToDerive) return;
    uint mix[ITEM_WORDS];
    deriveItem(cache, itemCount, startIndex + i, mix);
    for (int w = 0; w < ITEM_WORDS; ++w) {
        staged[lid * ITEM_WORDS + w] = mix[w];
    }
    barrier(CLK_LOCAL_MEM_FENCE);

    uint groupFirst = (uint)get_group_id(0) * size;
    for (uint k = lid; k < size * ITEM_WORDS; k += size) {
        if (groupFirst + k / ITEM_WORDS < itemsToDerive) {
            result[groupFirst * ITEM_WORDS + k] = staged[k];
        }
    }
}
