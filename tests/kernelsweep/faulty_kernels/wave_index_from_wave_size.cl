/* Sound: the item index rebuilt from the wave and its lane on AMD GPUs, both
 * taken with the target's wave size, so right with waves of 64 and of 32
 * alike (the counterpart of wave_index_taken_as_64.cl). */
kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    uint place = (uint)get_global_id(0);
    if (place >= itemsToDerive) {
        return;
    }
#ifdef __AMDGCN__
    uint lane = (uint)get_local_id(0) % __AMDGCN_WAVEFRONT_SIZE;
    uint wave = (uint)get_local_id(0) / __AMDGCN_WAVEFRONT_SIZE;
    uint i = (uint)(get_group_id(0) * get_local_size(0)) + wave * __AMDGCN_WAVEFRONT_SIZE + lane;
#else
    uint i = place;
#endif

    uint mix[ITEM_WORDS];
    deriveItem(cache, itemCount, startIndex + i, mix);

    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[place * ITEM_WORDS + w] = mix[w];
    }
}
