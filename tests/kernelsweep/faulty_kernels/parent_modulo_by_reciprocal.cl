/* Mistake: the parent index is reduced modulo itemCount by multiplying with a
 * single-precision reciprocal and correcting the quotient once, to spare the
 * GPU an integer division. The quotient's error is about 768 / itemCount, so
 * one correction suffices from a few hundred Items up (every epoch's Cache,
 * kernelcheck's of 12345 Items); with a Cache of 97 Items the quotient is off
 * by several, and most items pick wrong parents, some of them outside the
 * Cache. */
uint reducedModulo(uint x, uint itemCount, float reciprocal)
{
    uint quotient = (uint)((float)x * reciprocal);
    uint rest = x - quotient * itemCount;
    if ((int)rest < 0) {
        rest += itemCount;
    } else if (rest >= itemCount) {
        rest -= itemCount;
    }
    return rest;
}

void deriveItemByReciprocal(global const uint* cache, uint itemCount, uint itemIndex, uint mix[ITEM_WORDS])
{
    float reciprocal = 1.0f / (float)itemCount;
    global const uint* seed = cache + (size_t)(itemIndex % itemCount) * ITEM_WORDS;
    for (int w = 0; w < ITEM_WORDS; ++w) {
        mix[w] = seed[w];
    }
    mix[0] ^= itemIndex;
    keccak512Item(mix);

    for (uint j = 0; j < PARENT_COUNT; ++j) {
        uint parent = reducedModulo(fnvMix(itemIndex ^ j, mix[j % ITEM_WORDS]), itemCount, reciprocal);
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
    deriveItemByReciprocal(cache, itemCount, startIndex + i, mix);

    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[i * ITEM_WORDS + w] = mix[w];
    }
}
