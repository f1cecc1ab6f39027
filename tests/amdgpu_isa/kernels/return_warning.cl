// A kernel whose helper can end without returning a value: clang warns, and
// under -Werror the warning fails the build.

uint pick(uint x) {
    if (x != 0) return x * 3u;
}

__kernel void Init1(__global const uint* cache, __global uint* result, uint itemCount, uint itemsToDerive,
                    uint startIndex) {
    const uint item = get_global_id(0);
    if (item < itemsToDerive) result[item] = pick(cache[(startIndex + item) % itemCount]);
}
