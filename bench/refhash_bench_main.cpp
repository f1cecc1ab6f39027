// Benchmarks of the host reference: the permutation, Keccak-512 against
// OpenSSL's SHA3-512, and deriveItem with its parts. Before timing anything it
// checks that the parts put back together give deriveItem's own results, so
// that the parts' times describe the real derivation.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <openssl/crypto.h>

#include "bench/bench_cache.h"
#include "bench/derive_item_parts.h"
#include "bench/ratio_reporter.h"
#include "kernelcheck/kernel_contract.h"
#include "refhash/dataset_item.h"
#include "refhash/keccak_sponge.h"

using namespace kernelcheck;

using namespace refhash;

namespace {

using MixFunction = void (*)(const std::uint8_t*, std::uint32_t, std::uint32_t, std::uint32_t*);

bool partsRebuildDeriveItem(const char* name, MixFunction mix) {
    const std::uint8_t* cache = benchCache();
    const std::uint32_t indices[] = {0, 1, 17, 63, kCacheItems + 5, 0xFFFFFFFFu};
    for (const std::uint32_t itemIndex : indices) {
        std::uint32_t expected[16];
        deriveItem(cache, kCacheItems, itemIndex, expected);

        std::uint32_t rebuilt[16];
        seedMix(cache, kCacheItems, itemIndex, rebuilt);
        keccak512(rebuilt, sizeof rebuilt, rebuilt);
        mix(cache, kCacheItems, itemIndex, rebuilt);
        keccak512(rebuilt, sizeof rebuilt, rebuilt);

        if (std::memcmp(expected, rebuilt, sizeof rebuilt) != 0) {
            std::fprintf(stderr, "refhash_bench: %s does not rebuild deriveItem for item %u\n", name,
                         static_cast<unsigned>(itemIndex));
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    benchCache();  // the Cache is the run's: filled before anything else draws from the generator
    if (!partsRebuildDeriveItem("mixParents", &mixParents) ||
        !partsRebuildDeriveItem("mixParentsFixedCount", &mixParentsFixedCount)) {
        return 1;
    }

    std::printf("OpenSSL: %s\n", OpenSSL_version(OPENSSL_VERSION));
    std::fflush(stdout);
    return runBenchmarksWithRatios(
        argc, argv,
        {
            {"keccak512/64B", "openssl_sha3_512/64B",
             "our Keccak-512 of 64 bytes against OpenSSL's SHA3-512 of the same bytes (one permutation each)"},
            {"keccakPermute", "keccak512/64B",
             "one permutation (each on the previous one's output) against a whole 64-byte digest"},
            {"deriveItem", "keccak512/64B", "one derivation, counted in 64-byte digests (it makes two)"},
            {"mix/parents", "deriveItem", "share of a derivation spent in its 256 parent rounds (no digests)"},
            {"mix/fixedCountRemainder", "mix/parents",
             "parent rounds with the remainder by a constant (multiply and shift, no divide instruction)"},
            {"mix/noRemainder", "mix/parents", "parent rounds with no remainder at all"},
            {"mix/independentParents", "mix/parents",
             "parent rounds whose Cache reads do not wait for the previous round (same divides and reads)"},
            {"mix/hotItems", "mix/parents", "parent rounds reading only 64 Items, which stay in the L1 cache"},
        });
}
