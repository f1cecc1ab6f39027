/* Correct, but only as OpenCL 2.0: copyWords takes pointers without an
 * address space (generic ones) and is given a global and a private one. */
void copyWords(uint* to, const uint* from)
{
    for (int w = 0; w < ITEM_WORDS; ++w) {
        to[w] = from[w];
    }
}

kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    uint i = (uint)get_global_id(0);
    if (i >= itemsToDerive) {
        return;
    }

    uint mix[ITEM_WORDS];
    deriveItem(cache, itemCount, startIndex + i, mix);
    copyWords(result + i * ITEM_WORDS, mix);
}
