// Benchmarks of the host reference: the permutation, Keccak-512 against
// OpenSSL's SHA3-512, and deriveItem.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <openssl/crypto.h>

#include "bench/bench_cache.h"
#include "bench/ratio_reporter.h"
#include "kernelcheck/kernel_contract.h"
#include "refhash/dataset_item.h"
#include "refhash/keccak_sponge.h"

using namespace kernelcheck;
using namespace refhash;

int main(int argc, char** argv) {
    benchCache();  // the Cache is the run's: filled before anything else draws from the generator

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
        });
}
