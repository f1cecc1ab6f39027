/* Mistake: persistent threads take items from a program-scope counter that
 * nothing resets, so every launch after the first starts where the last one
 * stopped. */
global uint nextItem = 0;

kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    for (uint i = atomic_inc(&nextItem); i < itemsToDerive; i = atomic_inc(&nextItem)) {
        uint mix[ITEM_WORDS];
        deriveItem(cache, itemCount, startIndex + i, mix);
        for (int w = 0; w < ITEM_WORDS; ++w) {
            result[i * ITEM_WORDS + w] = mix[w];
        }
    }
}
