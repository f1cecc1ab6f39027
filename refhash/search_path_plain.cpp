// searchNonces for any host: 8 nonces side by side, their digests one by one.

#include "refhash/keccak_permutation.h"
#include "refhash/search_batch.h"
#include "refhash/search_paths.h"

namespace refhash::detail {

void searchNoncesPlain(const SearchDataset& dataset, const std::uint64_t* header, std::uint64_t first,
                       std::uint64_t count, SearchResult* out) {
    constexpr unsigned kWidth = 8;
    searchRange<kWidth>(
        dataset, header, first, count, out,
        [](const std::uint64_t* head, std::uint64_t nonce, std::uint64_t(*seed)[8]) {
            for (unsigned i = 0; i < kWidth; ++i) {
                std::uint64_t lanes[25] = {head[0], head[1], head[2], head[3], nonce + i, 0x01};
                lanes[8] = 0x8000000000000000ull;
                keccakPermute(lanes);
                std::memcpy(seed[i], lanes, 64);
            }
        },
        [](const std::uint64_t(*seed)[8], const std::uint64_t(*digest)[4], std::uint64_t(*hash)[4]) {
            for (unsigned i = 0; i < kWidth; ++i) {
                std::uint64_t lanes[25] = {};
                std::memcpy(lanes, seed[i], 64);
                std::memcpy(lanes + 8, digest[i], 32);
                lanes[12] = 0x01;
                lanes[16] = 0x8000000000000000ull;
                keccakPermute(lanes);
                std::memcpy(hash[i], lanes, 32);
            }
        });
}

}  // namespace refhash::detail
