#pragma once
// Keccak-f[1600] on several states at once, one state per vector lane: lane i
// of every state sits in the vector a[i]. The round is written once over an
// operations type (Ops) that each code path supplies for its vector width and
// instructions. Then the single-block Keccak-512 of 64 bytes (the only
// digest the item derivation makes) on those states.
//
// Internal linkage (an unnamed namespace in this header), as derive_batch.h:
// each path file keeps its own copy, compiled for its instructions.

#include <cstdint>

#include "refhash/keccak_permutation.h"

namespace refhash::detail {
namespace {

// Ops provides: Vec; xor2(a, b); xor3(a, b, c); andnotXor(a, b, c) = a ^ (~b & c);
// rotl<n>(a) for n in 1..63; broadcast(std::uint64_t).
template <class Ops>
inline void permuteLanes(typename Ops::Vec* a) {
    using Vec = typename Ops::Vec;
    for (unsigned round = 0; round < 24; ++round) {
        // Every loop inside a round is unrolled so that the lanes stay in registers.
        Vec c[5];
#pragma GCC unroll 5
        for (unsigned x = 0; x < 5; ++x)
            c[x] = Ops::xor3(Ops::xor3(a[x], a[x + 5], a[x + 10]), a[x + 15], a[x + 20]);
        Vec d[5];
#pragma GCC unroll 5
        for (unsigned x = 0; x < 5; ++x)
            d[x] = Ops::xor2(c[(x + 4) % 5], Ops::template rotl<1>(c[(x + 1) % 5]));

        // theta's XOR, rho's rotation and pi's move in one step per lane:
        // lane (x, y) goes to (y, 2x + 3y mod 5).
        Vec b[25];
        b[0] = Ops::xor2(a[0], d[0]);
        b[10] = Ops::template rotl<1>(Ops::xor2(a[1], d[1]));
        b[20] = Ops::template rotl<62>(Ops::xor2(a[2], d[2]));
        b[5] = Ops::template rotl<28>(Ops::xor2(a[3], d[3]));
        b[15] = Ops::template rotl<27>(Ops::xor2(a[4], d[4]));
        b[16] = Ops::template rotl<36>(Ops::xor2(a[5], d[0]));
        b[1] = Ops::template rotl<44>(Ops::xor2(a[6], d[1]));
        b[11] = Ops::template rotl<6>(Ops::xor2(a[7], d[2]));
        b[21] = Ops::template rotl<55>(Ops::xor2(a[8], d[3]));
        b[6] = Ops::template rotl<20>(Ops::xor2(a[9], d[4]));
        b[7] = Ops::template rotl<3>(Ops::xor2(a[10], d[0]));
        b[17] = Ops::template rotl<10>(Ops::xor2(a[11], d[1]));
        b[2] = Ops::template rotl<43>(Ops::xor2(a[12], d[2]));
        b[12] = Ops::template rotl<25>(Ops::xor2(a[13], d[3]));
        b[22] = Ops::template rotl<39>(Ops::xor2(a[14], d[4]));
        b[23] = Ops::template rotl<41>(Ops::xor2(a[15], d[0]));
        b[8] = Ops::template rotl<45>(Ops::xor2(a[16], d[1]));
        b[18] = Ops::template rotl<15>(Ops::xor2(a[17], d[2]));
        b[3] = Ops::template rotl<21>(Ops::xor2(a[18], d[3]));
        b[13] = Ops::template rotl<8>(Ops::xor2(a[19], d[4]));
        b[14] = Ops::template rotl<18>(Ops::xor2(a[20], d[0]));
        b[24] = Ops::template rotl<2>(Ops::xor2(a[21], d[1]));
        b[9] = Ops::template rotl<61>(Ops::xor2(a[22], d[2]));
        b[19] = Ops::template rotl<56>(Ops::xor2(a[23], d[3]));
        b[4] = Ops::template rotl<14>(Ops::xor2(a[24], d[4]));

        // chi, then iota on lane 0.
#pragma GCC unroll 5
        for (unsigned y = 0; y < 25; y += 5) {
#pragma GCC unroll 5
            for (unsigned x = 0; x < 5; ++x)
                a[y + x] = Ops::andnotXor(b[y + x], b[y + (x + 1) % 5], b[y + (x + 2) % 5]);
        }
        a[0] = Ops::xor2(a[0], Ops::broadcast(roundConstants[round]));
    }
}

// rows[0 .. Ops::kLanes - 1], 16 Words each, replaced by their Keccak-512 digests.
template <class Ops>
inline void keccak512Of64Lanes(std::uint32_t (*rows)[16]) {
    constexpr unsigned kLanes = Ops::kLanes;
    // Transposed through memory: word l of row r becomes element r of lane l.
    alignas(64) std::uint64_t lanes[8][kLanes];
    for (unsigned r = 0; r < kLanes; ++r) {
        for (unsigned l = 0; l < 8; ++l)
            lanes[l][r] = std::uint64_t{rows[r][2 * l]} | std::uint64_t{rows[r][2 * l + 1]} << 32;
    }
    typename Ops::Vec a[25];
    for (unsigned l = 0; l < 8; ++l)
        a[l] = Ops::load(lanes[l]);
    // The padding fills the rest of the 72-byte block: 0x01 at byte 64, 0x80 at byte 71.
    a[8] = Ops::broadcast(0x8000000000000001ull);
    for (unsigned l = 9; l < 25; ++l)
        a[l] = Ops::broadcast(0);

    permuteLanes<Ops>(a);

    for (unsigned l = 0; l < 8; ++l)
        Ops::store(lanes[l], a[l]);
    for (unsigned r = 0; r < kLanes; ++r) {
        for (unsigned l = 0; l < 8; ++l) {
            rows[r][2 * l] = static_cast<std::uint32_t>(lanes[l][r]);
            rows[r][2 * l + 1] = static_cast<std::uint32_t>(lanes[l][r] >> 32);
        }
    }
}

}  // namespace
}  // namespace refhash::detail
