/*
 * search.cl: a Search kernel, one work-item per nonce, written to be read.
 *
 * kernelsweep --search builds it with "-cl-std=CL2.0 -Werror" and runs it
 * over a dataset of M items (64 bytes each, 16 little-endian Words; M even),
 * read in pages of 128 bytes: page p is items 2p and 2p + 1, and there are
 * M / 2 pages.
 *
 * What the host passes:
 *
 *   argument 0  dataset       the M items
 *   argument 1  datasetPages  M / 2
 *   argument 2  header        8 Words: the header's 32 bytes as little-endian Words
 *   argument 3  startNonce    the nonce of work-item 0
 *   argument 4  target        a nonce solves when its final hash's first 8 bytes,
 *                             read as a big-endian number, are at most target
 *   argument 5  found         found[0] counts solutions; entry k is found[1 + 2k]
 *                             (the nonce's low Word) and found[2 + 2k] (its high Word)
 *   argument 6  capacity      how many entries fit after found[0]
 *
 * Work-item g tests nonce startNonce + g (a 64-bit addition). The launch is
 * one dimension, any work-group size. The host sets found[0] = 0 before each
 * launch.
 *
 * The search of one nonce, with fnv(a, b) = (a * 0x01000193) ^ b on 32 bits:
 *
 *   1. s = Keccak-512(header || nonce as 8 little-endian bytes), 16 Words
 *   2. mix[i] = s[i mod 16] for i = 0..31
 *   3. for r = 0..63:
 *          p = fnv(r ^ s[0], mix[r mod 32]) mod datasetPages
 *          mix[i] = fnv(mix[i], Word i of page p)   for i = 0..31
 *   4. c[k] = fnv(fnv(fnv(mix[4k], mix[4k+1]), mix[4k+2]), mix[4k+3]) for k = 0..7
 *   5. final hash = Keccak-256(s || c), c as 32 little-endian bytes
 *
 * Keccak here is the original Keccak padding (first pad byte 0x01), not
 * SHA-3's (0x06). Both inputs fit one block, so each digest is one
 * permutation. The kernel assumes a little-endian device, as every current
 * GPU is.
 */

#define PAGE_WORDS    32
#define SEARCH_ROUNDS 64
#define FNV_PRIME     0x01000193u

/* The iota constants of the 24 rounds of Keccak-f[1600]. */
constant ulong keccakRoundConstants[24] = {
    0x0000000000000001UL, 0x0000000000008082UL, 0x800000000000808AUL,
    0x8000000080008000UL, 0x000000000000808BUL, 0x0000000080000001UL,
    0x8000000080008081UL, 0x8000000000008009UL, 0x000000000000008AUL,
    0x0000000000000088UL, 0x0000000080008009UL, 0x000000008000000AUL,
    0x000000008000808BUL, 0x800000000000008BUL, 0x8000000000008089UL,
    0x8000000000008003UL, 0x8000000000008002UL, 0x8000000000000080UL,
    0x000000000000800AUL, 0x800000008000000AUL, 0x8000000080008081UL,
    0x8000000000008080UL, 0x0000000080000001UL, 0x8000000080008008UL,
};

/* Rotation of each lane in the rho step; lane i sits at column i % 5, row i / 5. */
constant uint keccakRhoOffsets[25] = {
     0,  1, 62, 28, 27,
    36, 44,  6, 55, 20,
     3, 10, 43, 25, 39,
    41, 45, 15, 21,  8,
    18,  2, 61, 56, 14,
};

uint fnv(uint a, uint b)
{
    return (a * FNV_PRIME) ^ b;
}

/* Keccak-f[1600] on 25 lanes, in place: 24 rounds of theta, rho, pi, chi, iota. */
void keccakF1600(ulong lanes[25])
{
    for (int round = 0; round < 24; ++round) {
        /* theta: each lane takes the parity of the two neighbouring columns. */
        ulong columnParity[5];
        for (int x = 0; x < 5; ++x) {
            columnParity[x] = lanes[x] ^ lanes[x + 5] ^ lanes[x + 10] ^ lanes[x + 15] ^ lanes[x + 20];
        }
        for (int x = 0; x < 5; ++x) {
            ulong effect = columnParity[(x + 4) % 5] ^ rotate(columnParity[(x + 1) % 5], 1UL);
            for (int y = 0; y < 5; ++y) {
                lanes[x + 5 * y] ^= effect;
            }
        }

        /* rho and pi: rotate every lane, and move lane (x, y) to (y, 2x + 3y). */
        ulong moved[25];
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 5; ++x) {
                int from = x + 5 * y;
                int to = y + 5 * ((2 * x + 3 * y) % 5);
                moved[to] = rotate(lanes[from], (ulong)keccakRhoOffsets[from]);
            }
        }

        /* chi: the only non-linear step, row by row. */
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 5; ++x) {
                lanes[x + 5 * y] = moved[x + 5 * y] ^
                                   (~moved[(x + 1) % 5 + 5 * y] & moved[(x + 2) % 5 + 5 * y]);
            }
        }

        /* iota */
        lanes[0] ^= keccakRoundConstants[round];
    }
}

/* The first 8 bytes of the final hash (lane 0, little-endian in memory) read
 * as a big-endian number: lane 0 with its bytes reversed. */
ulong hashHead(ulong lane0)
{
    ulong head = 0;
    for (int i = 0; i < 8; ++i) {
        head = (head << 8) | ((lane0 >> (8 * i)) & 0xFFUL);
    }
    return head;
}

kernel void Search(global const uint16* dataset,
                   uint datasetPages,
                   constant uint* header,
                   ulong startNonce,
                   ulong target,
                   global volatile uint* found,
                   uint capacity)
{
    ulong nonce = startNonce + get_global_id(0);

    /* 1. The seed: Keccak-512 of the 40 bytes header || nonce, one 72-byte
     *    block: the header in lanes 0-3, the nonce in lane 4, the padding
     *    0x01 at byte 40 (lane 5) and 0x80 at byte 71 (top of lane 8). */
    ulong lanes[25];
    for (int i = 0; i < 25; ++i) {
        lanes[i] = 0;
    }
    for (int i = 0; i < 4; ++i) {
        lanes[i] = (ulong)header[2 * i] | ((ulong)header[2 * i + 1] << 32);
    }
    lanes[4] = nonce;
    lanes[5] = 0x01UL;
    lanes[8] = 0x8000000000000000UL;
    keccakF1600(lanes);

    uint seed[16];
    for (int i = 0; i < 8; ++i) {
        seed[2 * i] = (uint)lanes[i];
        seed[2 * i + 1] = (uint)(lanes[i] >> 32);
    }

    /* 2. The mix starts as the seed twice. */
    uint mix[PAGE_WORDS];
    for (int i = 0; i < PAGE_WORDS; ++i) {
        mix[i] = seed[i % 16];
    }

    /* 3. 64 rounds, each folding one page into the mix. The page's offset
     *    is computed in 64 bits: a dataset over 4 GiB has pages past it. */
    for (uint r = 0; r < SEARCH_ROUNDS; ++r) {
        uint page = fnv(r ^ seed[0], mix[r % PAGE_WORDS]) % datasetPages;
        global const uint* words = (global const uint*)(dataset + 2 * (ulong)page);
        for (int i = 0; i < PAGE_WORDS; ++i) {
            mix[i] = fnv(mix[i], words[i]);
        }
    }

    /* 4. and 5. The final hash: Keccak-256 of the 96 bytes seed || digest,
     *    one 136-byte block: the seed in lanes 0-7, the digest in lanes 8-11,
     *    the padding 0x01 at byte 96 (lane 12) and 0x80 at byte 135 (top of
     *    lane 16). */
    for (int i = 0; i < 25; ++i) {
        lanes[i] = 0;
    }
    for (int i = 0; i < 8; ++i) {
        lanes[i] = (ulong)seed[2 * i] | ((ulong)seed[2 * i + 1] << 32);
    }
    for (int k = 0; k < 4; ++k) {
        uint low = fnv(fnv(fnv(mix[8 * k], mix[8 * k + 1]), mix[8 * k + 2]), mix[8 * k + 3]);
        uint high = fnv(fnv(fnv(mix[8 * k + 4], mix[8 * k + 5]), mix[8 * k + 6]), mix[8 * k + 7]);
        lanes[8 + k] = (ulong)low | ((ulong)high << 32);
    }
    lanes[12] = 0x01UL;
    lanes[16] = 0x8000000000000000UL;
    keccakF1600(lanes);

    /* 6. A solution is counted, and stored while there is room. */
    if (hashHead(lanes[0]) <= target) {
        uint k = atomic_inc(&found[0]);
        if (k < capacity) {
            found[1 + 2 * k] = (uint)nonce;
            found[2 + 2 * k] = (uint)(nonce >> 32);
        }
    }
}
