#pragma once
// The search's two Keccak digests for several nonces at once, one Keccak
// state per vector lane, over the lane operations of a code path (Ops, as in
// keccak_lanes.h). Both inputs fit one block, so each digest is one
// permutation:
// - the seed, Keccak-512 of the 40 bytes header || nonce: lanes 0-3 the
//   header, lane 4 the nonce, the padding 0x01 at byte 40 (lane 5) and 0x80
//   at byte 71, the end of the 72-byte block (top byte of lane 8);
// - the final hash, Keccak-256 of the 96 bytes seed || mix digest: lanes 0-11,
//   the padding 0x01 at byte 96 (lane 12) and 0x80 at byte 135, the end of the
//   136-byte block (top byte of lane 16).
//
// Internal linkage, as keccak_lanes.h: each path file keeps its own copy.

#include <cstdint>

#include "refhash/keccak_lanes.h"

namespace refhash::detail {
namespace {

constexpr std::uint64_t kPadFirst = 0x01;
constexpr std::uint64_t kPadLast = 0x8000000000000000ull;
constexpr unsigned kSeedPadLane = 5;
constexpr unsigned kSeedRateLanes = 9;
constexpr unsigned kFinalPadLane = 12;
constexpr unsigned kFinalRateLanes = 17;

// seed[r] (8 lanes, the 64-byte seed) for nonce first + r, r < Ops::kLanes.
template <class Ops>
inline void seedsInLanes(const std::uint64_t* header, std::uint64_t first, std::uint64_t (*seed)[8]) {
    constexpr unsigned kLanes = Ops::kLanes;
    alignas(64) std::uint64_t lanes[8][kLanes];
    for (unsigned r = 0; r < kLanes; ++r)
        lanes[0][r] = first + r;
    typename Ops::Vec a[25];
    for (unsigned l = 0; l < 4; ++l)
        a[l] = Ops::broadcast(header[l]);
    a[4] = Ops::load(lanes[0]);
    for (unsigned l = 5; l < 25; ++l)
        a[l] = Ops::broadcast(0);
    a[kSeedPadLane] = Ops::broadcast(kPadFirst);
    a[kSeedRateLanes - 1] = Ops::broadcast(kPadLast);

    permuteLanes<Ops>(a);

    for (unsigned l = 0; l < 8; ++l)
        Ops::store(lanes[l], a[l]);
    for (unsigned r = 0; r < kLanes; ++r) {
        for (unsigned l = 0; l < 8; ++l)
            seed[r][l] = lanes[l][r];
    }
}

// hash[r] (4 lanes, the 32-byte final hash) of seed[r] and digest[r], r < Ops::kLanes.
template <class Ops>
inline void finalsInLanes(const std::uint64_t (*seed)[8], const std::uint64_t (*digest)[4], std::uint64_t (*hash)[4]) {
    constexpr unsigned kLanes = Ops::kLanes;
    alignas(64) std::uint64_t lanes[12][kLanes];
    for (unsigned r = 0; r < kLanes; ++r) {
        for (unsigned l = 0; l < 8; ++l)
            lanes[l][r] = seed[r][l];
        for (unsigned l = 0; l < 4; ++l)
            lanes[8 + l][r] = digest[r][l];
    }
    typename Ops::Vec a[25];
    for (unsigned l = 0; l < 12; ++l)
        a[l] = Ops::load(lanes[l]);
    for (unsigned l = 12; l < 25; ++l)
        a[l] = Ops::broadcast(0);
    a[kFinalPadLane] = Ops::broadcast(kPadFirst);
    a[kFinalRateLanes - 1] = Ops::broadcast(kPadLast);

    permuteLanes<Ops>(a);

    for (unsigned l = 0; l < 4; ++l)
        Ops::store(lanes[l], a[l]);
    for (unsigned r = 0; r < kLanes; ++r) {
        for (unsigned l = 0; l < 4; ++l)
            hash[r][l] = lanes[l][r];
    }
}

}  // namespace
}  // namespace refhash::detail
