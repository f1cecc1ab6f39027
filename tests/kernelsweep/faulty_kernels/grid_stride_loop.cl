/* Sound: each work-item derives every global-size-th item, so any launch
 * shape covers the range. */
kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    for (uint i = (uint)get_global_id(0); i < itemsToDerive; i += (uint)get_global_size(0)) {
        uint mix[ITEM_WORDS];
        deriveItem(cache, itemCount, startIndex + i, mix);
        for (int w = 0; w < ITEM_WORDS; ++w) {
            result[i * ITEM_WORDS + w] = mix[w];
        }
    }
}
