/* Mistake: the seed Item is Cache Item n instead of Item (n mod itemCount), so
 * items at or past the Cache's item count start from memory past the Cache. */
void deriveItemSeedUnwrapped(global const uint* cache, uint itemCount, uint itemIndex, uint mix[ITEM_WORDS])
{
    global const uint* seed = cache + (size_t)itemIndex * ITEM_WORDS;
    for (int w = 0; w < ITEM_WORDS; ++w) {
        mix[w] = seed[w];
    }
    mix[0] ^= itemIndex;
    keccak512Item(mix);

    for (uint j = 0; j < PARENT_COUNT; ++j) {
        uint parent = fnvMix(itemIndex ^ j, mix[j % ITEM_WORDS]) % itemCount;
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
    deriveItemSeedUnwrapped(cache, itemCount, startIndex + i, mix);

    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[i * ITEM_WORDS + w] = mix[w];
    }
}
