// searchNonces for processors with AVX2 and BMI2 (compiled with -mavx2 -mbmi
// -mbmi2; runs only where searchNonces has checked for them): 8 nonces side by
// side, their digests 4 at a time, one per 64-bit lane.

#include "refhash/lanes_avx2.h"
#include "refhash/search_batch.h"
#include "refhash/search_lanes.h"
#include "refhash/search_paths.h"

#if defined(REFHASH_X86_PATHS) && defined(__AVX2__)

namespace refhash::detail {

void searchNoncesAvx2(const SearchDataset& dataset, const std::uint64_t* header, std::uint64_t first,
                      std::uint64_t count, SearchResult* out) {
    constexpr unsigned kWidth = 8;
    constexpr unsigned kLanes = Avx2Lanes::kLanes;
    searchRange<kWidth>(
        dataset, header, first, count, out,
        [](const std::uint64_t* head, std::uint64_t nonce, std::uint64_t(*seed)[8]) {
            for (unsigned i = 0; i < kWidth; i += kLanes)
                seedsInLanes<Avx2Lanes>(head, nonce + i, seed + i);
        },
        [](const std::uint64_t(*seed)[8], const std::uint64_t(*digest)[4], std::uint64_t(*hash)[4]) {
            for (unsigned i = 0; i < kWidth; i += kLanes)
                finalsInLanes<Avx2Lanes>(seed + i, digest + i, hash + i);
        });
}

}  // namespace refhash::detail

#endif
