#pragma once
// The entries of deriveItems' code paths, one per file derive_path_*.cpp.
// Each takes deriveItems' arguments; the AVX2 and AVX-512 ones exist only when
// REFHASH_X86_PATHS is defined and may run only on processors that have those
// instructions.

#include <cstdint>

namespace refhash::detail {

// 8 items side by side, digests one by one: any host.
void deriveItemsPlain(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t first, std::uint32_t count,
                      std::uint32_t* out);

#ifdef REFHASH_X86_PATHS
// 8 items side by side, digests 4 at a time in AVX2 lanes.
void deriveItemsAvx2(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t first, std::uint32_t count,
                     std::uint32_t* out);

// 16 items side by side, digests 8 at a time in AVX-512 lanes.
void deriveItemsAvx512(const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t first, std::uint32_t count,
                       std::uint32_t* out);
#endif

}  // namespace refhash::detail
