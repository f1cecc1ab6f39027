/* Mistake: no barrier between staging the items in local memory and
 * writing them out, so a work-item may read Words another work-item has
 * not stored yet. */
kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    local uint staged[64 * ITEM_WORDS];
    uint lid = (uint)get_local_id(0);
    uint size = (uint)get_local_size(0);
    uint i = (uint)get_global_id(0);
    if (i < itemsToDerive) {
        uint mix[ITEM_WORDS];
        deriveItem(cache, itemCount, startIndex + i, mix);
        for (int w = 0; w < ITEM_WORDS; ++w) {
            staged[lid * ITEM_WORDS + w] = mix[w];
        }
    }

    uint groupFirst = (uint)get_group_id(0) * size;
    for (uint k = lid; k < size * ITEM_WORDS; k += size) {
        if (groupFirst + k / ITEM_WORDS < itemsToDerive) {
            result[groupFirst * ITEM_WORDS + k] = staged[k];
        }
    }
}
