/* Hostile: writes 64 GiB past the result buffer, where nothing is mapped. */
kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    uint i = (uint)get_global_id(0);
    result[((size_t)1 << 34) + i] = cache[0] + itemCount + itemsToDerive + startIndex;
}
