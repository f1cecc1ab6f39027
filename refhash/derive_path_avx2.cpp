// deriveItems for processors with AVX2 and BMI2: 8 items side by side, the
// FNV step of each parent one 8-lane multiply per half item.

#include "refhash/derive_batch.h"
#include "refhash/keccak_sponge.h"

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)

namespace refhash::detail {

namespace {

constexpr unsigned kAvx2Width = 8;

void hashRowsOneByOne(std::uint32_t (*rows)[16]) {
    for (unsigned i = 0; i < kAvx2Width; ++i)
        keccak512Of64(rows[i], rows[i]);
}

}  // namespace

__attribute__((target("avx2,bmi,bmi2"))) void deriveItemsAvx2(const std::uint8_t* cache, std::uint32_t itemCount,
                                                              std::uint32_t first, std::uint32_t count,
                                                              std::uint32_t* out) {
    deriveRange<kAvx2Width, hashRowsOneByOne>(cache, itemCount, first, count, out);
}

}  // namespace refhash::detail

#endif
