/* Mistake: the parent selector's multiply by the FNV prime 0x01000193 is
 * split into x << 24 plus a 24-bit multiply by 0x193, which drops the top
 * 8 bits of x: right only while the item index stays below 2^24. A GPU's
 * mul24 takes the low 24 bits of each factor; the CPU stand-in multiplies in
 * full, so that hardware behaviour is written out here. */
uint mul24AsOnAGpu(uint a, uint b)
{
    return (a & 0xFFFFFFu) * (b & 0xFFFFFFu);
}

uint parentSelector(uint x, uint mixWord)
{
    return (mul24AsOnAGpu(x, FNV_PRIME & 0xFFFFFFu) + (x << 24)) ^ mixWord;
}

void deriveItem24(global const uint* cache, uint itemCount, uint itemIndex, uint mix[ITEM_WORDS])
{
    global const uint* seed = cache + (size_t)(itemIndex % itemCount) * ITEM_WORDS;
    for (int w = 0; w < ITEM_WORDS; ++w) {
        mix[w] = seed[w];
    }
    mix[0] ^= itemIndex;
    keccak512Item(mix);

    for (uint j = 0; j < PARENT_COUNT; ++j) {
        uint parent = parentSelector(itemIndex ^ j, mix[j % ITEM_WORDS]) % itemCount;
        global const uint* parentItem = cache + (size_t)parent * ITEM_WORDS;
        for (int w = 0; w < ITEM_WORDS; ++w) {
            mix[w] = fnvMix(mix[w], parentItem[w]);
        }
    }

    keccak512Item(mix);
}

kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    uint i = (uint)get_global_id(0);
    if (i >= itemsToDerive) {
        return;
    }

    uint mix[ITEM_WORDS];
    deriveItem24(cache, itemCount, startIndex + i, mix);

    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[i * ITEM_WORDS + w] = mix[w];
    }
}
