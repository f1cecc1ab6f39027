/* The Keccak steps of a search, over the sample's keccakF1600. */

#define SEARCH_ROUNDS 64
#define PAGE_WORDS    32

/* Keccak-512 of the 40 bytes in lanes[0..4] (the header's 32 bytes and the
 * nonce's 8, little-endian): one block of 72 bytes, padded 0x01 .. 0x80. The
 * seed's 16 Words come out of lanes 0..7. */
void searchSeed(ulong lanes[25], uint seed[16])
{
    for (int i = 5; i < 25; ++i) {
        lanes[i] = 0;
    }
    lanes[5] = 0x01UL;
    lanes[8] = 0x8000000000000000UL;
    keccakF1600(lanes);
    for (int i = 0; i < 8; ++i) {
        seed[2 * i] = (uint)lanes[i];
        seed[2 * i + 1] = (uint)(lanes[i] >> 32);
    }
}

/* Keccak-256 of the seed's 64 bytes and the digest's 32: one block of 136
 * bytes, padded 0x01 .. 0x80. Returns the final hash's first 8 bytes read
 * big-endian, which the target bounds. */
ulong finalHashHead(const uint seed[16], const uint digest[8])
{
    ulong lanes[25];
    for (int i = 0; i < 25; ++i) {
        lanes[i] = 0;
    }
    for (int i = 0; i < 8; ++i) {
        lanes[i] = (ulong)seed[2 * i] | ((ulong)seed[2 * i + 1] << 32);
    }
    for (int i = 0; i < 4; ++i) {
        lanes[8 + i] = (ulong)digest[2 * i] | ((ulong)digest[2 * i + 1] << 32);
    }
    lanes[12] = 0x01UL;
    lanes[16] = 0x8000000000000000UL;
    keccakF1600(lanes);
    ulong head = 0;
    for (int b = 0; b < 8; ++b) {
        head = (head << 8) | ((lanes[0] >> (8 * b)) & 0xFFUL);
    }
    return head;
}

/* The mix's 32 Words folded to the digest's 8. */
void mixDigest(const uint mix[PAGE_WORDS], uint digest[8])
{
    for (int k = 0; k < 8; ++k) {
        digest[k] = fnvMix(fnvMix(fnvMix(mix[4 * k], mix[4 * k + 1]), mix[4 * k + 2]), mix[4 * k + 3]);
    }
}
