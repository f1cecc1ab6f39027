#include "refhash/keccak_permutation.h"

namespace refhash {

// All lane indices and rotation amounts below are literals, so with the steps
// inlined into keccakPermute the compiler sees a straight-line round over fixed
// lanes; only the round constant is looked up. The step bodies live in this
// file's unnamed namespace so that they inline into the round loop (an
// out-of-line call per step costs about 40% of the permutation's time); the
// public step functions run the very same bodies.
//
// The round loop is compiled twice from the same source: once for any x86-64
// (or any other host) and, on x86-64 with GCC or Clang, once more with the
// BMI1 and BMI2 instructions, which the processor is asked for once, at the
// first call. They do chi's (NOT a) AND b in one instruction (andn) and rotate
// into a fresh register (rorx), which takes about a fifth off the
// permutation's time; nothing else differs. Both pass the same known answers.

const std::uint64_t roundConstants[24] = {
    0x0000000000000001ull, 0x0000000000008082ull, 0x800000000000808Aull, 0x8000000080008000ull, 0x000000000000808Bull,
    0x0000000080000001ull, 0x8000000080008081ull, 0x8000000000008009ull, 0x000000000000008Aull, 0x0000000000000088ull,
    0x0000000080008009ull, 0x000000008000000Aull, 0x000000008000808Bull, 0x800000000000008Bull, 0x8000000000008089ull,
    0x8000000000008003ull, 0x8000000000008002ull, 0x8000000000000080ull, 0x000000000000800Aull, 0x800000008000000Aull,
    0x8000000080008081ull, 0x8000000000008080ull, 0x0000000080000001ull, 0x8000000080008008ull,
};

// The round's helpers must be inlined into both compiled copies of the round
// loop: left out of line, they would run as compiled for any host, and even
// at -O2 the compiler leaves the whole loop out of line when two functions use it.
#if defined(__GNUC__)
#define REFHASH_FORCE_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define REFHASH_FORCE_INLINE __forceinline
#else
#define REFHASH_FORCE_INLINE inline
#endif

namespace {

// n is a literal in 1..63 at every call, so this compiles to one rotate.
REFHASH_FORCE_INLINE std::uint64_t rotl(std::uint64_t value, unsigned n) {
    return (value << n) | (value >> (64 - n));
}

REFHASH_FORCE_INLINE void theta(std::uint64_t* s) {
    const std::uint64_t c0 = s[0] ^ s[5] ^ s[10] ^ s[15] ^ s[20];
    const std::uint64_t c1 = s[1] ^ s[6] ^ s[11] ^ s[16] ^ s[21];
    const std::uint64_t c2 = s[2] ^ s[7] ^ s[12] ^ s[17] ^ s[22];
    const std::uint64_t c3 = s[3] ^ s[8] ^ s[13] ^ s[18] ^ s[23];
    const std::uint64_t c4 = s[4] ^ s[9] ^ s[14] ^ s[19] ^ s[24];

    const std::uint64_t d0 = c4 ^ rotl(c1, 1);
    const std::uint64_t d1 = c0 ^ rotl(c2, 1);
    const std::uint64_t d2 = c1 ^ rotl(c3, 1);
    const std::uint64_t d3 = c2 ^ rotl(c4, 1);
    const std::uint64_t d4 = c3 ^ rotl(c0, 1);

    s[0] ^= d0;
    s[5] ^= d0;
    s[10] ^= d0;
    s[15] ^= d0;
    s[20] ^= d0;
    s[1] ^= d1;
    s[6] ^= d1;
    s[11] ^= d1;
    s[16] ^= d1;
    s[21] ^= d1;
    s[2] ^= d2;
    s[7] ^= d2;
    s[12] ^= d2;
    s[17] ^= d2;
    s[22] ^= d2;
    s[3] ^= d3;
    s[8] ^= d3;
    s[13] ^= d3;
    s[18] ^= d3;
    s[23] ^= d3;
    s[4] ^= d4;
    s[9] ^= d4;
    s[14] ^= d4;
    s[19] ^= d4;
    s[24] ^= d4;
}

// Lane (x, y) moves to (y, 2x + 3y mod 5). The 24 lanes other than lane 0 form
// one cycle under that map, walked backwards here with a single saved lane.
REFHASH_FORCE_INLINE void pi(std::uint64_t* s) {
    const std::uint64_t saved = s[1];
    s[1] = s[6];
    s[6] = s[9];
    s[9] = s[22];
    s[22] = s[14];
    s[14] = s[20];
    s[20] = s[2];
    s[2] = s[12];
    s[12] = s[13];
    s[13] = s[19];
    s[19] = s[23];
    s[23] = s[15];
    s[15] = s[4];
    s[4] = s[24];
    s[24] = s[21];
    s[21] = s[8];
    s[8] = s[16];
    s[16] = s[5];
    s[5] = s[3];
    s[3] = s[18];
    s[18] = s[17];
    s[17] = s[11];
    s[11] = s[7];
    s[7] = s[10];
    s[10] = saved;
}

// Each update reads only lanes not yet updated or the two saved copies.
REFHASH_FORCE_INLINE void chiRow(std::uint64_t* a) {
    const std::uint64_t a0 = a[0];
    const std::uint64_t a1 = a[1];
    a[0] ^= ~a1 & a[2];
    a[1] ^= ~a[2] & a[3];
    a[2] ^= ~a[3] & a[4];
    a[3] ^= ~a[4] & a0;
    a[4] ^= ~a0 & a1;
}

REFHASH_FORCE_INLINE void chi(std::uint64_t* s) {
    chiRow(s + 0);
    chiRow(s + 5);
    chiRow(s + 10);
    chiRow(s + 15);
    chiRow(s + 20);
}

// Tells the compiler that the lanes are in memory at the end of each round.
// With all 25 lanes in registers across rounds it spills and reloads them
// somewhat at random; storing them once per round and reloading them as
// operands of theta's XORs takes fewer instructions.
REFHASH_FORCE_INLINE void lanesToMemory(std::uint64_t* s) {
#if defined(__GNUC__)
    __asm__ __volatile__("" : : "r"(s) : "memory");
#else
    (void)s;
#endif
}

REFHASH_FORCE_INLINE void permute(std::uint64_t* s) {
    for (unsigned round = 0; round < 24; ++round) {
        theta(s);

        // rho: FIPS 202 offsets, fixed per lane. Walking (x, y) from (1, 0) by
        // (y, 2x + 3y mod 5), step t rotates by (t + 1)(t + 2) / 2 mod 64.
        // Lane 0 is not rotated.
        s[1] = rotl(s[1], 1);
        s[2] = rotl(s[2], 62);
        s[3] = rotl(s[3], 28);
        s[4] = rotl(s[4], 27);
        s[5] = rotl(s[5], 36);
        s[6] = rotl(s[6], 44);
        s[7] = rotl(s[7], 6);
        s[8] = rotl(s[8], 55);
        s[9] = rotl(s[9], 20);
        s[10] = rotl(s[10], 3);
        s[11] = rotl(s[11], 10);
        s[12] = rotl(s[12], 43);
        s[13] = rotl(s[13], 25);
        s[14] = rotl(s[14], 39);
        s[15] = rotl(s[15], 41);
        s[16] = rotl(s[16], 45);
        s[17] = rotl(s[17], 15);
        s[18] = rotl(s[18], 21);
        s[19] = rotl(s[19], 8);
        s[20] = rotl(s[20], 18);
        s[21] = rotl(s[21], 2);
        s[22] = rotl(s[22], 61);
        s[23] = rotl(s[23], 56);
        s[24] = rotl(s[24], 14);

        pi(s);
        chi(s);

        // iota
        s[0] ^= roundConstants[round];

        lanesToMemory(s);
    }
}

void permuteForAnyHost(std::uint64_t* s) {
    permute(s);
}

// REFHASH_PORTABLE_PERMUTE leaves the BMI copy out, so that the tests can
// run the copy that hosts without BMI use.
#if !defined(REFHASH_PORTABLE_PERMUTE) && (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define REFHASH_HAVE_BMI_PERMUTE 1

__attribute__((target("bmi,bmi2"))) void permuteWithBmi(std::uint64_t* s) {
    permute(s);
}

bool hostHasBmi() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}
#endif

}  // namespace

void thetaStep(std::uint64_t* state) {
    theta(state);
}
void piStep(std::uint64_t* state) {
    pi(state);
}
void chiStep(std::uint64_t* state) {
    chi(state);
}

void keccakPermute(std::uint64_t* state) {
#ifdef REFHASH_HAVE_BMI_PERMUTE
    static const bool useBmi = hostHasBmi();
    if (useBmi) {
        permuteWithBmi(state);
        return;
    }
#endif
    permuteForAnyHost(state);
}

}  // namespace refhash
