#include "refhash/search_solutions.h"

#include <algorithm>

namespace refhash {

namespace {

// Nonces searched before their results are sifted: 4 MB of results.
constexpr std::uint64_t kBlockNonces = 1u << 16;

}  // namespace

std::vector<Solution> findSolutions(const SearchDataset& dataset, const SearchHeader& header, std::uint64_t first,
                                    std::uint64_t count, std::uint64_t target, unsigned threads) {
    std::vector<Solution> solutions;
    std::vector<SearchResult> results(static_cast<std::size_t>(std::min(count, kBlockNonces)));
    for (std::uint64_t done = 0; done < count; done += kBlockNonces) {
        const std::uint64_t block = std::min(kBlockNonces, count - done);
        searchNoncesParallel(dataset, header, first + done, block, results.data(), threads);
        for (std::uint64_t i = 0; i < block; ++i) {
            if (meetsTarget(results[i].finalHash, target))
                solutions.push_back({first + done + i, results[i].finalHash});
        }
    }
    return solutions;
}

}  // namespace refhash
