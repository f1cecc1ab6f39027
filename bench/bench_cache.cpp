#include "bench/bench_cache.h"

#include <vector>

#include "cachegen/generated_cache.h"
#include "kernelcheck/kernel_contract.h"

using namespace kernelcheck;

const std::uint8_t* benchCache() {
    static const std::vector<std::uint8_t> cache = [] {
        std::vector<std::uint8_t> blocks(kCacheBytes);
        cachegen::fillCache(blocks.data());
        return blocks;
    }();
    return cache.data();
}
