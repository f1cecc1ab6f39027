// deriveItems for any host: 8 items side by side, their digests one by one.

#include "refhash/derive_batch.h"
#include "refhash/derive_paths.h"
#include "refhash/keccak_sponge.h"

namespace refhash::detail {

void deriveItemsPlain(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t first, std::uint32_t count,
                      std::uint32_t* out) {
    constexpr unsigned kWidth = 8;
    deriveRange<kWidth>(
        cache, itemCount, first, count, out,
        [](std::uint32_t(*rows)[16]) {
            for (unsigned i = 0; i < kWidth; ++i)
                keccak512Of64(rows[i], rows[i]);
        },
        mixParentsInMemory<kWidth>);
}

}  // namespace refhash::detail
