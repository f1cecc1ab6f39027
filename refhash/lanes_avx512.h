#pragma once
// Keccak lanes in AVX-512 registers: the operations that permuteLanes
// (keccak_lanes.h) needs, eight 64-bit lanes per register. Only for files
// compiled with -mavx512f -mavx512vl that run where the processor has been
// asked for them. Internal linkage, as keccak_lanes.h.

#include <immintrin.h>

#include <cstdint>

#if defined(__AVX512F__)

namespace refhash::detail {
namespace {

constexpr __mmask8 kAllLanes8 = 0xFF;

struct Avx512Lanes {
    using Vec = __m512i;
    static constexpr unsigned kLanes = 8;

    static Vec xor2(Vec a, Vec b) { return _mm512_xor_si512(a, b); }
    // Three-input logic in one instruction; the immediates are the truth
    // tables over a = 0xF0, b = 0xCC, c = 0xAA.
    static Vec xor3(Vec a, Vec b, Vec c) { return _mm512_ternarylogic_epi64(a, b, c, 0x96); }
    static Vec andnotXor(Vec a, Vec b, Vec c) { return _mm512_ternarylogic_epi64(a, b, c, 0xD2); }
    // The masked forms with a full mask are the same instructions; the
    // unmasked ones trip GCC 12's uninitialised-value warning inside its own
    // header (their unused merge source is left undefined).
    template <int N>
    static Vec rotl(Vec a) {
        return _mm512_mask_rol_epi64(a, kAllLanes8, a, N);
    }
    static Vec broadcast(std::uint64_t value) { return _mm512_set1_epi64(static_cast<long long>(value)); }
    static Vec load(const std::uint64_t* p) { return _mm512_load_si512(p); }
    static void store(std::uint64_t* p, Vec a) { _mm512_store_si512(p, a); }
};

}  // namespace
}  // namespace refhash::detail

#endif
