// Two kernels of the five-argument contract whose resources differ from the
// sample kernels': one stages each work-item's first four Words in local
// memory (1 KiB per work-group of 64) and mixes in its neighbour's, one keeps
// a table in private memory indexed by data, which the compiler cannot keep in
// registers and places in scratch memory.

__attribute__((reqd_work_group_size(64, 1, 1)))
__kernel void StageInLocal(__global const uint* cache, __global uint* result, uint itemCount, uint itemsToDerive,
                           uint startIndex) {
    __local uint staged[64 * 4];
    const uint lane = get_local_id(0);
    const uint item = get_global_id(0);
    const uint parent = (startIndex + item) % itemCount;
    for (uint w = 0; w < 4; ++w) staged[lane * 4 + w] = cache[parent * 16 + w];
    barrier(CLK_LOCAL_MEM_FENCE);
    if (item >= itemsToDerive) return;
    const uint neighbour = (lane + 1) % 64;
    for (uint w = 0; w < 16; ++w) {
        result[item * 16 + w] = staged[lane * 4 + (w & 3)] * 0x01000193u ^ staged[neighbour * 4 + (w & 3)];
    }
}

__kernel void PrivateTable(__global const uint* cache, __global uint* result, uint itemCount, uint itemsToDerive,
                           uint startIndex) {
    const uint item = get_global_id(0);
    if (item >= itemsToDerive) return;
    uint table[256];
    for (uint i = 0; i < 256; ++i) table[i] = cache[((startIndex + item + i) % itemCount) * 16];
    uint mix = item;
    for (uint round = 0; round < 64; ++round) mix = mix * 0x01000193u ^ table[mix & 255];
    for (uint w = 0; w < 16; ++w) result[item * 16 + w] = mix ^ table[(mix >> w) & 255];
}
