/* Mistake: the kernel's numbers are declared int where the host passes uint.
 * Every dataset index below 2^31 is right; from 2^31 on the index is negative,
 * so is its remainder modulo itemCount, and the seed Item is read from before
 * the Cache (wrong items, or a read a device does not survive). */
void deriveItemSigned(global const uint* cache, int itemCount, int itemIndex, uint mix[ITEM_WORDS])
{
    global const uint* seed = cache + (itemIndex % itemCount) * ITEM_WORDS;
    for (int w = 0; w < ITEM_WORDS; ++w) {
        mix[w] = seed[w];
    }
    mix[0] ^= (uint)itemIndex;
    keccak512Item(mix);

    for (uint j = 0; j < PARENT_COUNT; ++j) {
        uint parent = fnvMix((uint)itemIndex ^ j, mix[j % ITEM_WORDS]) % (uint)itemCount;
        global const uint* parentItem = cache + (size_t)parent * ITEM_WORDS;
        for (int w = 0; w < ITEM_WORDS; ++w) {
            mix[w] = fnvMix(mix[w], parentItem[w]);
        }
    }

    keccak512Item(mix);
}

kernel void Init1(global const uint* cache, global uint* result,
                  int itemCount, int itemsToDerive, int startIndex)
{
    int i = (int)get_global_id(0);
    if (i >= itemsToDerive) {
        return;
    }

    uint mix[ITEM_WORDS];
    deriveItemSigned(cache, itemCount, startIndex + i, mix);

    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[i * ITEM_WORDS + w] = mix[w];
    }
}
