// deriveItems for processors with AVX-512 and BMI2: 16 items side by side,
// the FNV step of each parent one 16-lane multiply.

#include "refhash/derive_batch.h"
#include "refhash/keccak_sponge.h"

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)

namespace refhash::detail {

namespace {

constexpr unsigned kAvx512Width = 16;

void hashRowsOneByOne(std::uint32_t (*rows)[16]) {
    for (unsigned i = 0; i < kAvx512Width; ++i)
        keccak512Of64(rows[i], rows[i]);
}

}  // namespace

__attribute__((target("avx512f,avx512vl,bmi,bmi2"))) void deriveItemsAvx512(const std::uint8_t* cache,
                                                                            std::uint32_t itemCount,
                                                                            std::uint32_t first, std::uint32_t count,
                                                                            std::uint32_t* out) {
    deriveRange<kAvx512Width, hashRowsOneByOne>(cache, itemCount, first, count, out);
}

}  // namespace refhash::detail

#endif
