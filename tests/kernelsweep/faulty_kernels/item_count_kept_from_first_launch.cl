/* Mistake: itemCount is kept in a program-scope variable on the first launch
 * and used by every later one, whatever Cache it reads. */
global uint firstItemCount = 0;

kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    if (firstItemCount == 0) {
        firstItemCount = itemCount;
    }
    uint i = (uint)get_global_id(0);
    if (i >= itemsToDerive) {
        return;
    }

    uint mix[ITEM_WORDS];
    deriveItem(cache, firstItemCount, startIndex + i, mix);

    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[i * ITEM_WORDS + w] = mix[w];
    }
}
