// searchNonces for processors with AVX-512 (F, VL) and BMI2 (compiled with
// -mavx512f -mavx512vl -mbmi -mbmi2; runs only where searchNonces has checked
// for them): 16 nonces side by side, their digests 8 at a time, one per 64-bit
// lane.

#include "refhash/lanes_avx512.h"
#include "refhash/search_batch.h"
#include "refhash/search_lanes.h"
#include "refhash/search_paths.h"

#if defined(REFHASH_X86_PATHS) && defined(__AVX512F__)

namespace refhash::detail {

void searchNoncesAvx512(const SearchDataset& dataset, const std::uint64_t* header, std::uint64_t first,
                        std::uint64_t count, SearchResult* out) {
    constexpr unsigned kWidth = 16;
    constexpr unsigned kLanes = Avx512Lanes::kLanes;
    searchRange<kWidth>(
        dataset, header, first, count, out,
        [](const std::uint64_t* head, std::uint64_t nonce, std::uint64_t(*seed)[8]) {
            for (unsigned i = 0; i < kWidth; i += kLanes)
                seedsInLanes<Avx512Lanes>(head, nonce + i, seed + i);
        },
        [](const std::uint64_t(*seed)[8], const std::uint64_t(*digest)[4], std::uint64_t(*hash)[4]) {
            for (unsigned i = 0; i < kWidth; i += kLanes)
                finalsInLanes<Avx512Lanes>(seed + i, digest + i, hash + i);
        });
}

}  // namespace refhash::detail

#endif
