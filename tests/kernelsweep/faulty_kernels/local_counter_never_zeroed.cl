/* Mistake: each work-item claims its place in the group from a local counter
 * that nothing sets to 0 (local memory is not zeroed on a GPU). */
kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    local uint claimed;
    uint place = atomic_inc(&claimed);
    if (place >= get_local_size(0)) {
        return;
    }
    uint i = (uint)get_group_id(0) * (uint)get_local_size(0) + place;
    if (i >= itemsToDerive) {
        return;
    }

    uint mix[ITEM_WORDS];
    deriveItem(cache, itemCount, startIndex + i, mix);

    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[i * ITEM_WORDS + w] = mix[w];
    }
}
