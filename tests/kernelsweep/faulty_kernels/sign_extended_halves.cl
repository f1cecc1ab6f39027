/* Mistake: the Cache is read as 16-bit halves through a signed type, so a low
 * half with its top bit set fills the high half with ones. */
uint cacheWord(global const short* halves, size_t word)
{
    return (uint)halves[2 * word] | ((uint)halves[2 * word + 1] << 16);
}

void deriveItemFromHalves(global const short* halves, uint itemCount, uint itemIndex, uint mix[ITEM_WORDS])
{
    size_t seed = (size_t)(itemIndex % itemCount) * ITEM_WORDS;
    for (int w = 0; w < ITEM_WORDS; ++w) {
        mix[w] = cacheWord(halves, seed + w);
    }
    mix[0] ^= itemIndex;
    keccak512Item(mix);

    for (uint j = 0; j < PARENT_COUNT; ++j) {
        uint parent = fnvMix(itemIndex ^ j, mix[j % ITEM_WORDS]) % itemCount;
        for (int w = 0; w < ITEM_WORDS; ++w) {
            mix[w] = fnvMix(mix[w], cacheWord(halves, (size_t)parent * ITEM_WORDS + w));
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
    deriveItemFromHalves((global const short*)cache, itemCount, startIndex + i, mix);

    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[i * ITEM_WORDS + w] = mix[w];
    }
}
