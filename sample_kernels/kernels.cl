/*
 * kernels.cl: two kernels that derive dataset items from a Cache, for kernelcheck.
 *
 * kernelcheck reads this file from its working directory, builds it with
 * "-cl-std=CL2.0 -Werror" (so a single compiler warning fails the build), runs
 * the kernel "Init1" and then the kernel "Init2", and prints the 64 items that
 * each one wrote under the 64 items it derived on the host itself. Copy this
 * file next to the tool and change either kernel; the report shows, item by
 * item, whether your version still computes the same thing.
 *
 * What the host passes, the same to both kernels:
 *
 *   argument 0  cache          the Cache: itemCount Items of 64 bytes, each read
 *                              as 16 little-endian 32-bit Words
 *   argument 1  result         64 items of 16 Words; item i at Words 16*i..16*i+15
 *   argument 2  itemCount      the number of Items in the Cache (12345)
 *   argument 3  itemsToDerive  the number of items to write (64)
 *   argument 4  startIndex     the dataset index of result item 0 (0)
 *
 * The launch is one dimension, global size 64, local size 64: one work-group
 * of 64 work-items, each deriving one item. Result item i is dataset item
 * startIndex + i.
 *
 * The derivation of dataset item n from the Cache:
 *
 *   1. mix = Cache Item (n mod itemCount); Word 0 of mix ^= n
 *   2. mix = Keccak-512(mix)
 *   3. for j = 0..255:
 *          parent = fnv(n ^ j, mix[j mod 16]) mod itemCount
 *          mix[k] = fnv(mix[k], Cache Item parent, Word k)   for k = 0..15
 *   4. mix = Keccak-512(mix)
 *
 * where fnv(x, y) = (x * 0x01000193) ^ y on 32 bits, and Keccak-512 is the
 * original Keccak padding (first pad byte 0x01), not SHA3-512 (0x06).
 *
 * Both kernels assume a little-endian device (CL_DEVICE_ENDIAN_LITTLE), as
 * every current GPU is: a Word is read from the Cache as one uint.
 */

#define ITEM_WORDS   16
#define PARENT_COUNT 256
#define FNV_PRIME    0x01000193u

/* Keccak-512 of a 64-byte message absorbs one 72-byte block: the message in
 * lanes 0..7 and the padding in lane 8, 0x01 in its first byte and 0x80 in
 * its last. */
#define KECCAK512_PAD_LANE 0x8000000000000001UL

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

uint fnvMix(uint x, uint y)
{
    return (x * FNV_PRIME) ^ y;
}

/* ===================================================================== */
/* Init1: the plain version, one item per work-item, written to be read. */
/* ===================================================================== */

/* Rotation of each lane in the rho step; lane i sits at column i % 5, row i / 5. */
constant uint keccakRhoOffsets[25] = {
     0,  1, 62, 28, 27,
    36, 44,  6, 55, 20,
     3, 10, 43, 25, 39,
    41, 45, 15, 21,  8,
    18,  2, 61, 56, 14,
};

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

/* Replaces the 16 Words of an item with their Keccak-512 digest. */
void keccak512Item(uint item[ITEM_WORDS])
{
    ulong lanes[25];
    for (int i = 0; i < 8; ++i) {
        lanes[i] = (ulong)item[2 * i] | ((ulong)item[2 * i + 1] << 32);
    }
    lanes[8] = KECCAK512_PAD_LANE;
    for (int i = 9; i < 25; ++i) {
        lanes[i] = 0;
    }

    keccakF1600(lanes);

    for (int i = 0; i < 8; ++i) {
        item[2 * i] = (uint)lanes[i];
        item[2 * i + 1] = (uint)(lanes[i] >> 32);
    }
}

/* Dataset item `itemIndex` of the Cache, into `mix`. */
void deriveItem(global const uint* cache, uint itemCount, uint itemIndex, uint mix[ITEM_WORDS])
{
    global const uint* seed = cache + (size_t)(itemIndex % itemCount) * ITEM_WORDS;
    for (int w = 0; w < ITEM_WORDS; ++w) {
        mix[w] = seed[w];
    }
    mix[0] ^= itemIndex;
    keccak512Item(mix);

    for (uint j = 0; j < PARENT_COUNT; ++j) {
        uint parent = fnvMix(itemIndex ^ j, mix[j % ITEM_WORDS]) % itemCount;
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
    deriveItem(cache, itemCount, startIndex + i, mix);

    for (int w = 0; w < ITEM_WORDS; ++w) {
        result[i * ITEM_WORDS + w] = mix[w];
    }
}

/* ===================================================================== */
/* Init2: the same result, written the way a GPU wants it.               */
/*  - an Item is one uint16: 64-byte loads of the parents, and the FNV   */
/*    mix of all 16 Words in one vector operation;                        */
/*  - the Keccak state lives in 25 scalar registers with every lane      */
/*    index and rotation fixed in the code (no private arrays, which a   */
/*    GPU would spill to slow memory);                                    */
/*  - chi uses bitselect, a single instruction on most GPUs;             */
/*  - the parent loop is unrolled by 16, so the mix Word that selects    */
/*    each parent is a fixed vector component.                           */
/* ===================================================================== */

#define ROTL64(x, n) rotate((x), (ulong)(n))

/* a ^ (~b & c) */
#define CHI(a, b, c) bitselect((a) ^ (c), (a), (b))

/* Keccak-512 of one 64-byte item, written back over it. On a little-endian
 * device Words 2k and 2k + 1 of the item are lane k. The item is passed by
 * address: a 512-bit vector passed or returned by value changes the calling
 * convention on CPUs without AVX-512, and clang warns about that, which
 * "-Werror" turns into a failed build on such OpenCL CPU devices. */
void keccak512InPlace(uint16* item)
{
    ulong8 message = as_ulong8(*item);
    ulong a00 = message.s0, a01 = message.s1, a02 = message.s2, a03 = message.s3, a04 = message.s4;
    ulong a05 = message.s5, a06 = message.s6, a07 = message.s7, a08 = KECCAK512_PAD_LANE, a09 = 0;
    ulong a10 = 0, a11 = 0, a12 = 0, a13 = 0, a14 = 0;
    ulong a15 = 0, a16 = 0, a17 = 0, a18 = 0, a19 = 0;
    ulong a20 = 0, a21 = 0, a22 = 0, a23 = 0, a24 = 0;

    for (int round = 0; round < 24; ++round) {
        ulong c0 = a00 ^ a05 ^ a10 ^ a15 ^ a20;
        ulong c1 = a01 ^ a06 ^ a11 ^ a16 ^ a21;
        ulong c2 = a02 ^ a07 ^ a12 ^ a17 ^ a22;
        ulong c3 = a03 ^ a08 ^ a13 ^ a18 ^ a23;
        ulong c4 = a04 ^ a09 ^ a14 ^ a19 ^ a24;

        ulong d0 = c4 ^ ROTL64(c1, 1);
        ulong d1 = c0 ^ ROTL64(c2, 1);
        ulong d2 = c1 ^ ROTL64(c3, 1);
        ulong d3 = c2 ^ ROTL64(c4, 1);
        ulong d4 = c3 ^ ROTL64(c0, 1);

        /* theta, rho and pi in one pass: bXY is the lane that lands at index XY. */
        ulong b00 = a00 ^ d0;
        ulong b01 = ROTL64(a06 ^ d1, 44);
        ulong b02 = ROTL64(a12 ^ d2, 43);
        ulong b03 = ROTL64(a18 ^ d3, 21);
        ulong b04 = ROTL64(a24 ^ d4, 14);
        ulong b05 = ROTL64(a03 ^ d3, 28);
        ulong b06 = ROTL64(a09 ^ d4, 20);
        ulong b07 = ROTL64(a10 ^ d0, 3);
        ulong b08 = ROTL64(a16 ^ d1, 45);
        ulong b09 = ROTL64(a22 ^ d2, 61);
        ulong b10 = ROTL64(a01 ^ d1, 1);
        ulong b11 = ROTL64(a07 ^ d2, 6);
        ulong b12 = ROTL64(a13 ^ d3, 25);
        ulong b13 = ROTL64(a19 ^ d4, 8);
        ulong b14 = ROTL64(a20 ^ d0, 18);
        ulong b15 = ROTL64(a04 ^ d4, 27);
        ulong b16 = ROTL64(a05 ^ d0, 36);
        ulong b17 = ROTL64(a11 ^ d1, 10);
        ulong b18 = ROTL64(a17 ^ d2, 15);
        ulong b19 = ROTL64(a23 ^ d3, 56);
        ulong b20 = ROTL64(a02 ^ d2, 62);
        ulong b21 = ROTL64(a08 ^ d3, 55);
        ulong b22 = ROTL64(a14 ^ d4, 39);
        ulong b23 = ROTL64(a15 ^ d0, 41);
        ulong b24 = ROTL64(a21 ^ d1, 2);

        /* chi, and iota on lane 0 */
        a00 = CHI(b00, b01, b02) ^ keccakRoundConstants[round];
        a01 = CHI(b01, b02, b03);
        a02 = CHI(b02, b03, b04);
        a03 = CHI(b03, b04, b00);
        a04 = CHI(b04, b00, b01);
        a05 = CHI(b05, b06, b07);
        a06 = CHI(b06, b07, b08);
        a07 = CHI(b07, b08, b09);
        a08 = CHI(b08, b09, b05);
        a09 = CHI(b09, b05, b06);
        a10 = CHI(b10, b11, b12);
        a11 = CHI(b11, b12, b13);
        a12 = CHI(b12, b13, b14);
        a13 = CHI(b13, b14, b10);
        a14 = CHI(b14, b10, b11);
        a15 = CHI(b15, b16, b17);
        a16 = CHI(b16, b17, b18);
        a17 = CHI(b17, b18, b19);
        a18 = CHI(b18, b19, b15);
        a19 = CHI(b19, b15, b16);
        a20 = CHI(b20, b21, b22);
        a21 = CHI(b21, b22, b23);
        a22 = CHI(b22, b23, b24);
        a23 = CHI(b23, b24, b20);
        a24 = CHI(b24, b20, b21);
    }

    *item = as_uint16((ulong8)(a00, a01, a02, a03, a04, a05, a06, a07));
}

/* One parent step: the Word `component` of the mix picks the parent, whose 16
 * Words are then mixed in. */
#define MIX_PARENT(step, component)                                                  \
    {                                                                                \
        uint parent = fnvMix(itemIndex ^ (j + (step)), mix.component) % itemCount;   \
        mix = (mix * FNV_PRIME) ^ items[parent];                                     \
    }

/* The host always launches one work-group of 64; declaring it lets the compiler
 * plan registers for exactly that. (A launch of any other size is then refused.) */
__attribute__((reqd_work_group_size(64, 1, 1)))
kernel void Init2(global const uint* cache, global uint* result,
                  uint itemCount, uint itemsToDerive, uint startIndex)
{
    uint i = (uint)get_global_id(0);
    if (i >= itemsToDerive) {
        return;
    }

    /* OpenCL aligns a buffer at least to its largest vector type (128 bytes), so
     * every 64-byte Item is one aligned uint16. */
    global const uint16* items = (global const uint16*)cache;
    uint itemIndex = startIndex + i;

    uint16 mix = items[itemIndex % itemCount];
    mix.s0 ^= itemIndex;
    keccak512InPlace(&mix);

    for (uint j = 0; j < PARENT_COUNT; j += ITEM_WORDS) {
        MIX_PARENT(0, s0)  MIX_PARENT(1, s1)  MIX_PARENT(2, s2)  MIX_PARENT(3, s3)
        MIX_PARENT(4, s4)  MIX_PARENT(5, s5)  MIX_PARENT(6, s6)  MIX_PARENT(7, s7)
        MIX_PARENT(8, s8)  MIX_PARENT(9, s9)  MIX_PARENT(10, sA) MIX_PARENT(11, sB)
        MIX_PARENT(12, sC) MIX_PARENT(13, sD) MIX_PARENT(14, sE) MIX_PARENT(15, sF)
    }

    keccak512InPlace(&mix);
    ((global uint16*)result)[i] = mix;
}
