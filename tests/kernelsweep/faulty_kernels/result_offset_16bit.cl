/* Mistake: the result offset is kept in 16 bits, so from item 4096 on the
 * offset wraps and the items land on earlier ones. */
kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    uint i = (uint)get_global_id(0);
    if (i >= itemsToDerive) {
        return;
    }

    uint mix[ITEM_WORDS];
    deriveItem(cache, itemCount, startIndex + i, mix);

    ushort offset = (ushort)(i * ITEM_WORDS);
    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[offset + w] = mix[w];
    }
}
