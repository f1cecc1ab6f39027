/* Mistake: the header's Words are read big-endian. */
kernel void Search(global const uint16* dataset, uint datasetPages, constant uint* header,
                   ulong startNonce, ulong target, global volatile uint* found, uint capacity)
{
    const ulong nonce = startNonce + get_global_id(0);

    ulong lanes[25];
    for (int i = 0; i < 4; ++i) {
        lanes[i] = (ulong)as_uint(as_uchar4(header[2 * i]).s3210) |
                   ((ulong)as_uint(as_uchar4(header[2 * i + 1]).s3210) << 32);
    }
    lanes[4] = nonce;
    uint seed[16];
    searchSeed(lanes, seed);

    uint mix[PAGE_WORDS];
    for (int i = 0; i < PAGE_WORDS; ++i) {
        mix[i] = seed[i % 16];
    }
    for (uint r = 0; r < SEARCH_ROUNDS; ++r) {
        const uint p = fnvMix(r ^ seed[0], mix[r % PAGE_WORDS]) % datasetPages;
        const global uint* page = (const global uint*)(dataset + 2 * (ulong)p);
        for (int i = 0; i < PAGE_WORDS; ++i) {
            mix[i] = fnvMix(mix[i], page[i]);
        }
    }
    uint digest[8];
    mixDigest(mix, digest);

    if (finalHashHead(seed, digest) <= target) {
        const uint k = atomic_inc(&found[0]);
        if (k < capacity) {
            found[1 + 2 * k] = (uint)nonce;
            found[2 + 2 * k] = (uint)(nonce >> 32);
        }
    }
}
