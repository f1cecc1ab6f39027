/* Mistake: the work-item's index is kept in 16 bits, so a launch of more than
 * 65536 items derives items 0..65535 again and leaves the rest unwritten. */
kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    ushort i = (ushort)get_global_id(0);
    if (i >= itemsToDerive) {
        return;
    }

    uint mix[ITEM_WORDS];
    deriveItem(cache, itemCount, startIndex + i, mix);

    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[(uint)i * ITEM_WORDS + w] = mix[w];
    }
}
