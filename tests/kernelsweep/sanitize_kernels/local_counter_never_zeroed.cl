/* Mistake: each work-item takes its item from a local counter that no
 * work-item sets to 0 first. Local memory is not zero on a GPU; the
 * simulator's is, so only its uninitialized-value checks see it. */
kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    local uint next;
    uint slot = atomic_inc(&next);
    uint item = (uint)get_group_id(0) * (uint)get_local_size(0) + slot;
    if (item >= itemsToDerive) {
        return;
    }
    uint mix[ITEM_WORDS];
    deriveItem(cache, itemCount, startIndex + item, mix);
    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[item * ITEM_WORDS + w] = mix[w];
    }
}
