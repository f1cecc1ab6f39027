/* Init1 with the Cache in the constant address space, as kernels written for
 * GPUs with a constant cache do: right items wherever the device holds the
 * whole Cache in its constant buffer. */
kernel void Init1(constant uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    uint i = (uint)get_global_id(0);
    if (i >= itemsToDerive) {
        return;
    }

    uint index = startIndex + i;
    constant uint* seed = cache + (size_t)(index % itemCount) * ITEM_WORDS;
    uint mix[ITEM_WORDS];
    for (int w = 0; w < ITEM_WORDS; ++w) {
        mix[w] = seed[w];
    }
    mix[0] ^= index;
    keccak512Item(mix);
    for (uint j = 0; j < PARENT_COUNT; ++j) {
        uint parent = fnvMix(index ^ j, mix[j % ITEM_WORDS]) % itemCount;
        constant uint* parentItem = cache + (size_t)parent * ITEM_WORDS;
        for (int w = 0; w < ITEM_WORDS; ++w) {
            mix[w] = fnvMix(mix[w], parentItem[w]);
        }
    }
    keccak512Item(mix);

    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[i * ITEM_WORDS + w] = mix[w];
    }
}
