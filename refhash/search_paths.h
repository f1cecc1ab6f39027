#pragma once
// The entries of searchNonces' code paths, one per file search_path_*.cpp.
// Each takes searchNonces' arguments, the header as its 4 little-endian
// 64-bit lanes. The AVX2 and AVX-512 ones exist only when REFHASH_X86_PATHS
// is defined and may run only on processors that have those instructions.

#include <cstdint>

#include "refhash/search_hash.h"

namespace refhash::detail {

// 8 nonces side by side, digests one by one: any host.
void searchNoncesPlain(const SearchDataset& dataset, const std::uint64_t* header, std::uint64_t first,
                       std::uint64_t count, SearchResult* out);

#ifdef REFHASH_X86_PATHS
// 8 nonces side by side, digests 4 at a time in AVX2 lanes.
void searchNoncesAvx2(const SearchDataset& dataset, const std::uint64_t* header, std::uint64_t first,
                      std::uint64_t count, SearchResult* out);

// 16 nonces side by side, digests 8 at a time in AVX-512 lanes.
void searchNoncesAvx512(const SearchDataset& dataset, const std::uint64_t* header, std::uint64_t first,
                        std::uint64_t count, SearchResult* out);
#endif

}  // namespace refhash::detail
