/* Hostile: waits for a Word that the host never writes. */
kernel void Init1(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    volatile global uint* flag = result;
    while (*flag != cache[0] + itemCount + itemsToDerive + startIndex + 1u) {
    }
}
