#pragma once
// Keccak lanes in AVX2 registers: the operations that permuteLanes
// (keccak_lanes.h) needs, four 64-bit lanes per register. Only for files
// compiled with -mavx2 that run where the processor has been asked for AVX2.
// Internal linkage, as keccak_lanes.h.

#include <immintrin.h>

#include <cstdint>

#if defined(__AVX2__)

namespace refhash::detail {
namespace {

struct Avx2Lanes {
    using Vec = __m256i;
    static constexpr unsigned kLanes = 4;

    static Vec xor2(Vec a, Vec b) { return _mm256_xor_si256(a, b); }
    static Vec xor3(Vec a, Vec b, Vec c) { return _mm256_xor_si256(_mm256_xor_si256(a, b), c); }
    static Vec andnotXor(Vec a, Vec b, Vec c) { return _mm256_xor_si256(a, _mm256_andnot_si256(b, c)); }
    template <int N>
    static Vec rotl(Vec a) {
        return _mm256_or_si256(_mm256_slli_epi64(a, N), _mm256_srli_epi64(a, 64 - N));
    }
    static Vec broadcast(std::uint64_t value) { return _mm256_set1_epi64x(static_cast<long long>(value)); }
    static Vec load(const std::uint64_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(std::uint64_t* p, Vec a) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), a); }
};

}  // namespace
}  // namespace refhash::detail

#endif
