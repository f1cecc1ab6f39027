/* Mistake: the item index is the work-item's place in its group, while the
 * item goes to the work-item's own place: every work-group writes items
 * 0..63 of the range again, into its own places. */
kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    uint place = (uint)get_global_id(0);
    if (place >= itemsToDerive) {
        return;
    }
    uint i = (uint)get_local_id(0);

    uint mix[ITEM_WORDS];
    deriveItem(cache, itemCount, startIndex + i, mix);

    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[place * ITEM_WORDS + w] = mix[w];
    }
}
