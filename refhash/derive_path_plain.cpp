// deriveItems for any host: 8 items side by side, their digests one by one.

#include "refhash/derive_batch.h"
#include "refhash/keccak_sponge.h"

namespace refhash::detail {

namespace {

constexpr unsigned kPlainWidth = 8;

void hashRowsOneByOne(std::uint32_t (*rows)[16]) {
    for (unsigned i = 0; i < kPlainWidth; ++i)
        keccak512Of64(rows[i], rows[i]);
}

}  // namespace

void deriveItemsPlain(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t first, std::uint32_t count,
                      std::uint32_t* out) {
    deriveRange<kPlainWidth, hashRowsOneByOne>(cache, itemCount, first, count, out);
}

}  // namespace refhash::detail
