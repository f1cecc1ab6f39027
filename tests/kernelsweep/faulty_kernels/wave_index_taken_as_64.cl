/* Mistake, on AMD GPUs alone: the item index is rebuilt from the wave and its
 * lane, the lane taken modulo the target's wave size but the wave counted in
 * steps of 64. Right with waves of 64 (gfx900); with waves of 32 (gfx1030)
 * local ids 32..63 of every work-group derive the items of 0..31 again. The
 * check device's own path (no __AMDGCN__) is right. */
kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    uint place = (uint)get_global_id(0);
    if (place >= itemsToDerive) {
        return;
    }
#ifdef __AMDGCN__
    uint lane = (uint)get_local_id(0) % __AMDGCN_WAVEFRONT_SIZE;
    uint wave = (uint)get_local_id(0) / 64u;
    uint i = (uint)(get_group_id(0) * get_local_size(0)) + wave * 64u + lane;
#else
    uint i = place;
#endif

    uint mix[ITEM_WORDS];
    deriveItem(cache, itemCount, startIndex + i, mix);

    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[place * ITEM_WORDS + w] = mix[w];
    }
}
