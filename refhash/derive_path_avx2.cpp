// deriveItems for processors with AVX2 and BMI2 (this file is compiled with
// -mavx2 -mbmi -mbmi2 and runs only where deriveItems has checked for them):
// 8 items side by side, their digests 4 at a time, one per 64-bit lane.

#include <immintrin.h>

#include "refhash/derive_batch.h"
#include "refhash/derive_paths.h"
#include "refhash/keccak_lanes.h"
#include "refhash/lanes_avx2.h"

#if defined(REFHASH_X86_PATHS) && defined(__AVX2__)

namespace refhash::detail {

namespace {

constexpr unsigned kWidth = 8;

// One parent round of the 8 items, each mix in two registers (Words 0-7 and
// 8-15). The Word that picks the parent is in the high register when kHigh;
// it is moved out by a lane permutation, not through memory: a store of the
// mix followed by a load of one Word from it costs several times more here.
template <bool kHigh>
inline void parentRound(const std::uint8_t* cache, const ItemDivisor& items, std::uint32_t first, std::uint32_t j,
                        __m256i* low, __m256i* high) {
    const __m256i pick = _mm256_set1_epi32(static_cast<int>(j % 8));
    const __m256i prime = _mm256_set1_epi32(static_cast<int>(kFnvPrime));
    const std::uint8_t* parents[kWidth];
#pragma GCC unroll 8
    for (unsigned i = 0; i < kWidth; ++i) {
        const __m256i half = kHigh ? high[i] : low[i];
        const auto word = static_cast<std::uint32_t>(_mm256_cvtsi256_si32(_mm256_permutevar8x32_epi32(half, pick)));
        const std::uint32_t selector = ((first + i) ^ j) * kFnvPrime ^ word;
        parents[i] = cache + std::size_t{remainder(selector, items)} * kItemBytes;
    }
#pragma GCC unroll 8
    for (unsigned i = 0; i < kWidth; ++i) {
        const auto* parent = reinterpret_cast<const __m256i*>(parents[i]);
        low[i] = _mm256_xor_si256(_mm256_mullo_epi32(low[i], prime), _mm256_loadu_si256(parent));
        high[i] = _mm256_xor_si256(_mm256_mullo_epi32(high[i], prime), _mm256_loadu_si256(parent + 1));
    }
}

void mixParentsInRegisters(const std::uint8_t* cache, const ItemDivisor& items, std::uint32_t first,
                           std::uint32_t (*mix)[16]) {
    __m256i low[kWidth];
    __m256i high[kWidth];
#pragma GCC unroll 8
    for (unsigned i = 0; i < kWidth; ++i) {
        low[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(mix[i]));
        high[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(mix[i] + 8));
    }
    // Rounds j with j % 16 < 8 pick from the low register, the others from the high one.
    for (std::uint32_t j = 0; j < kParentCount; j += 16) {
        for (std::uint32_t r = 0; r < 8; ++r)
            parentRound<false>(cache, items, first, j + r, low, high);
        for (std::uint32_t r = 8; r < 16; ++r)
            parentRound<true>(cache, items, first, j + r, low, high);
    }
#pragma GCC unroll 8
    for (unsigned i = 0; i < kWidth; ++i) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(mix[i]), low[i]);
        _mm256_store_si256(reinterpret_cast<__m256i*>(mix[i] + 8), high[i]);
    }
}

}  // namespace

void deriveItemsAvx2(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t first, std::uint32_t count,
                     std::uint32_t* out) {
    deriveRange<kWidth>(
        cache, itemCount, first, count, out,
        [](std::uint32_t(*rows)[16]) {
            keccak512Of64Lanes<Avx2Lanes>(rows);
            keccak512Of64Lanes<Avx2Lanes>(rows + Avx2Lanes::kLanes);
        },
        mixParentsInRegisters);
}

}  // namespace refhash::detail

#endif
