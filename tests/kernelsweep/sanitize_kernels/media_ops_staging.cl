/* Correct: on the path AMD's media operations choose, each work-group stages
 * its items in local memory, each Word passed through amd_bitalign with a
 * shift of 0 (the Word itself), and writes them out behind a barrier.
 * Elsewhere each work-item writes its item directly. */
kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    uint i = (uint)get_global_id(0);
#ifdef cl_amd_media_ops
    local uint staged[64 * ITEM_WORDS];
    uint lid = (uint)get_local_id(0);
    uint size = (uint)get_local_size(0);
    if (i < itemsToDerive) {
        uint mix[ITEM_WORDS];
        deriveItem(cache, itemCount, startIndex + i, mix);
        for (int w = 0; w < ITEM_WORDS; ++w) {
            staged[lid * ITEM_WORDS + w] = amd_bitalign(mix[w], mix[w], 0u);
        }
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    uint groupFirst = (uint)get_group_id(0) * size;
    for (uint k = lid; k < size * ITEM_WORDS; k += size) {
        if (groupFirst + k / ITEM_WORDS < itemsToDerive) {
            result[groupFirst * ITEM_WORDS + k] = staged[k];
        }
    }
#else
    if (i < itemsToDerive) {
        uint mix[ITEM_WORDS];
        deriveItem(cache, itemCount, startIndex + i, mix);
        for (int w = 0; w < ITEM_WORDS; ++w) {
            result[i * ITEM_WORDS + w] = mix[w];
        }
    }
#endif
}
