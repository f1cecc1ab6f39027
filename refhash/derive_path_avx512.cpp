// deriveItems for processors with AVX-512 (F, VL) and BMI2 (this file is
// compiled with -mavx512f -mavx512vl -mbmi -mbmi2 and runs only where
// deriveItems has checked for them): 16 items side by side, so that the FNV
// step of one parent is one 16-lane multiply and XOR, and their digests 8 at
// a time, one per 64-bit lane.

#include <immintrin.h>

#include "refhash/derive_batch.h"
#include "refhash/derive_paths.h"
#include "refhash/keccak_lanes.h"
#include "refhash/lanes_avx512.h"

#if defined(REFHASH_X86_PATHS) && defined(__AVX512F__)

namespace refhash::detail {

namespace {

constexpr __mmask16 kAllLanes16 = 0xFFFF;

constexpr unsigned kWidth = 16;

// The parent rounds with each item's mix in one register all along. The
// Word that picks the next parent is moved out of the register by a lane
// permutation, which avoids a round trip through memory on the chain from one
// parent's load to the next one's address.
void mixParentsInRegisters(const std::uint8_t* cache, const ItemDivisor& items, std::uint32_t first,
                           std::uint32_t (*mix)[16]) {
    __m512i m[kWidth];
#pragma GCC unroll 16
    for (unsigned i = 0; i < kWidth; ++i)
        m[i] = _mm512_load_si512(mix[i]);
    const __m512i prime = _mm512_set1_epi32(static_cast<int>(kFnvPrime));
    for (std::uint32_t j = 0; j < kParentCount; ++j) {
        const __m512i pick = _mm512_set1_epi32(static_cast<int>(j % 16));
        const std::uint8_t* parents[kWidth];
#pragma GCC unroll 16
        for (unsigned i = 0; i < kWidth; ++i) {
            const auto word = static_cast<std::uint32_t>(
                _mm512_cvtsi512_si32(_mm512_mask_permutexvar_epi32(m[i], kAllLanes16, pick, m[i])));
            const std::uint32_t selector = ((first + i) ^ j) * kFnvPrime ^ word;
            parents[i] = cache + std::size_t{remainder(selector, items)} * kItemBytes;
        }
#pragma GCC unroll 16
        for (unsigned i = 0; i < kWidth; ++i)
            m[i] = _mm512_xor_si512(_mm512_mullo_epi32(m[i], prime), _mm512_loadu_si512(parents[i]));
    }
#pragma GCC unroll 16
    for (unsigned i = 0; i < kWidth; ++i)
        _mm512_store_si512(mix[i], m[i]);
}

}  // namespace

void deriveItemsAvx512(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t first, std::uint32_t count,
                       std::uint32_t* out) {
    deriveRange<kWidth>(
        cache, itemCount, first, count, out,
        [](std::uint32_t(*rows)[16]) {
            keccak512Of64Lanes<Avx512Lanes>(rows);
            keccak512Of64Lanes<Avx512Lanes>(rows + Avx512Lanes::kLanes);
        },
        mixParentsInRegisters);
}

}  // namespace refhash::detail

#endif
