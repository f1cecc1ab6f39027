// deriveItems for processors with AVX2 and BMI2 (this file is compiled with
// -mavx2 -mbmi -mbmi2 and runs only where deriveItems has checked for them):
// 8 items side by side, their digests 4 at a time, one per 64-bit lane.

#include <immintrin.h>

#include "refhash/derive_batch.h"
#include "refhash/derive_paths.h"
#include "refhash/keccak_lanes.h"

#if defined(REFHASH_X86_PATHS) && defined(__AVX2__)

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

void deriveItemsAvx2(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t first, std::uint32_t count,
                     std::uint32_t* out) {
    constexpr unsigned kWidth = 8;
    deriveRange<kWidth>(
        cache, itemCount, first, count, out,
        [](std::uint32_t(*rows)[16]) {
            keccak512Of64Lanes<Avx2Lanes>(rows);
            keccak512Of64Lanes<Avx2Lanes>(rows + Avx2Lanes::kLanes);
        },
        mixParentsInMemory<kWidth>);
}

}  // namespace refhash::detail

#endif
