/* reference_lines: the yardstick for the host side of a whole reference run.
 * A straightforward single-threaded C program: it fills the test Cache
 * (12345 Items from the tool's generator), derives items one at a time with
 * its own plain Keccak and FNV code, and prints each as
 * "<index>: <16 Words as %08X separated by one space>" with printf.
 *
 *   reference_lines [START [COUNT]]     (defaults 0 and 200000)
 */

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define CACHE_ITEMS 12345u
#define PARENTS 256u
#define FNV_PRIME 0x01000193u

static const uint64_t round_constants[24] = {
    0x0000000000000001ull, 0x0000000000008082ull, 0x800000000000808Aull, 0x8000000080008000ull, 0x000000000000808Bull,
    0x0000000080000001ull, 0x8000000080008081ull, 0x8000000000008009ull, 0x000000000000008Aull, 0x0000000000000088ull,
    0x0000000080008009ull, 0x000000008000000Aull, 0x000000008000808Bull, 0x800000000000008Bull, 0x8000000000008089ull,
    0x8000000000008003ull, 0x8000000000008002ull, 0x8000000000000080ull, 0x000000000000800Aull, 0x800000008000000Aull,
    0x8000000080008081ull, 0x8000000000008080ull, 0x0000000080000001ull, 0x8000000080008008ull,
};

/* Rotation of lane x + 5y. */
static const unsigned rotations[25] = {0,  1,  62, 28, 27, 36, 44, 6,  55, 20, 3,  10, 43,
                                       25, 39, 41, 45, 15, 21, 8,  18, 2,  61, 56, 14};

static uint64_t rotl(uint64_t v, unsigned n) {
    return n == 0 ? v : (v << n) | (v >> (64 - n));
}

static void keccak_f(uint64_t a[25]) {
    for (int round = 0; round < 24; ++round) {
        uint64_t c[5], d[5], b[25];
        for (int x = 0; x < 5; ++x)
            c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
        for (int x = 0; x < 5; ++x)
            d[x] = c[(x + 4) % 5] ^ rotl(c[(x + 1) % 5], 1);
        for (int i = 0; i < 25; ++i)
            a[i] ^= d[i % 5];
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 5; ++y)
                b[y + 5 * ((2 * x + 3 * y) % 5)] = rotl(a[x + 5 * y], rotations[x + 5 * y]);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                a[x + 5 * y] = b[x + 5 * y] ^ (~b[(x + 1) % 5 + 5 * y] & b[(x + 2) % 5 + 5 * y]);
        a[0] ^= round_constants[round];
    }
}

/* Keccak-512 (padding byte 0x01) of 16 Words, in place. Little-endian host. */
static void keccak512_words(uint32_t words[16]) {
    uint64_t a[25];
    memset(a, 0, sizeof a);
    memcpy(a, words, 64);
    a[8] = 0x8000000000000001ull;
    keccak_f(a);
    memcpy(words, a, 64);
}

static void derive_item(const uint32_t* cache, uint32_t index, uint32_t mix[16]) {
    memcpy(mix, cache + 16 * (size_t)(index % CACHE_ITEMS), 64);
    mix[0] ^= index;
    keccak512_words(mix);
    for (uint32_t j = 0; j < PARENTS; ++j) {
        uint32_t parent = ((index ^ j) * FNV_PRIME ^ mix[j % 16]) % CACHE_ITEMS;
        for (int k = 0; k < 16; ++k)
            mix[k] = mix[k] * FNV_PRIME ^ cache[16 * (size_t)parent + k];
    }
    keccak512_words(mix);
}

int main(int argc, char** argv) {
    uint32_t start = argc > 1 ? (uint32_t)strtoul(argv[1], NULL, 10) : 0;
    uint32_t count = argc > 2 ? (uint32_t)strtoul(argv[2], NULL, 10) : 200000;

    /* The generator: state = state * 214013 + 2531011, value = (state >> 16) & 0x7FFF,
       32 values of 16 bits per Item, little-endian. */
    static uint32_t cache[16 * CACHE_ITEMS];
    uint32_t state = 1;
    uint16_t* values = (uint16_t*)cache;
    for (size_t v = 0; v < 32 * (size_t)CACHE_ITEMS; ++v) {
        state = state * 214013u + 2531011u;
        values[v] = (uint16_t)((state >> 16) & 0x7FFFu);
    }

    for (uint32_t n = 0; n < count; ++n) {
        uint32_t mix[16];
        derive_item(cache, start + n, mix);
        printf("%u:", (unsigned)(start + n));
        for (int w = 0; w < 16; ++w)
            printf(" %08X", (unsigned)mix[w]);
        printf("\n");
    }
    return 0;
}
