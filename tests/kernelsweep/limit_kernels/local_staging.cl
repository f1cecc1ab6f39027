/* Init1 that stages each work-item's seed Item in local memory, with the
 * staging array sized for work-groups of up to STAGED_ITEMS items (1088 by
 * default: 69632 bytes, more than an AMD GPU gives a work-group). */
#ifndef STAGED_ITEMS
#define STAGED_ITEMS 1088
#endif

kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    local uint staged[STAGED_ITEMS * ITEM_WORDS];
    uint i = (uint)get_global_id(0);
    uint slot = (uint)get_local_id(0) % STAGED_ITEMS;
    uint index = startIndex + i;
    global const uint* seed = cache + (size_t)(index % itemCount) * ITEM_WORDS;
    for (int w = 0; w < ITEM_WORDS; ++w) {
        staged[slot * ITEM_WORDS + w] = seed[w];
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    if (i >= itemsToDerive) {
        return;
    }

    uint mix[ITEM_WORDS];
    for (int w = 0; w < ITEM_WORDS; ++w) {
        mix[w] = staged[slot * ITEM_WORDS + w];
    }
    mix[0] ^= index;
    keccak512Item(mix);
    for (uint j = 0; j < PARENT_COUNT; ++j) {
        uint parent = fnvMix(index ^ j, mix[j % ITEM_WORDS]) % itemCount;
        global const uint* parentItem = cache + (size_t)parent * ITEM_WORDS;
        for (int w = 0; w < ITEM_WORDS; ++w) {
            mix[w] = fnvMix(mix[w], parentItem[w]);
        }
    }
    keccak512Item(mix);

    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[i * ITEM_WORDS + w] = mix[w];
    }
}
