// The permutation and Keccak-512 on 64-byte inputs, with OpenSSL's SHA3-512 on
// the same inputs as the yardstick: same permutation, same 72-byte rate, only
// the first padding byte differs, so one block per digest for both.

#include <cstdint>
#include <cstring>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include "bench/bench_cache.h"
#include "refhash/keccak_permutation.h"
#include "refhash/keccak_sponge.h"

using namespace refhash;

namespace {

constexpr std::size_t kInputBytes = 64;
constexpr std::size_t kInputCount = 64;  // the Cache's first 64 Items, hashed in turn

void keccakPermuteCase(benchmark::State& state) {
    std::uint64_t lanes[25];
    std::memcpy(lanes, benchCache(), sizeof lanes);
    for (auto _ : state) {
        keccakPermute(lanes);
        benchmark::DoNotOptimize(lanes);
    }
}

void keccak512Case(benchmark::State& state) {
    const std::uint8_t* inputs = benchCache();
    alignas(8) std::uint8_t digest[64];
    std::size_t next = 0;
    for (auto _ : state) {
        keccak512(inputs + next * kInputBytes, kInputBytes, digest);
        benchmark::DoNotOptimize(digest);
        benchmark::ClobberMemory();
        next = (next + 1) % kInputCount;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInputBytes));
}

// The algorithm is fetched once for the process and the context is reused, as
// a program hashing many short inputs would do.
struct OpenSslSha3 {
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA3-512", nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~OpenSslSha3() {
        EVP_MD_CTX_free(ctx);
        EVP_MD_free(md);
    }
};

void sha3_512Case(benchmark::State& state) {
    static OpenSslSha3 sha3;
    if (sha3.md == nullptr || sha3.ctx == nullptr) {
        state.SkipWithError("OpenSSL has no SHA3-512");
        return;
    }
    const std::uint8_t* inputs = benchCache();
    alignas(8) std::uint8_t digest[64];
    unsigned int digestLength = 0;
    std::size_t next = 0;
    int succeeded = 1;
    for (auto _ : state) {
        succeeded &= EVP_DigestInit_ex(sha3.ctx, sha3.md, nullptr);
        succeeded &= EVP_DigestUpdate(sha3.ctx, inputs + next * kInputBytes, kInputBytes);
        succeeded &= EVP_DigestFinal_ex(sha3.ctx, digest, &digestLength);
        benchmark::DoNotOptimize(digest);
        benchmark::ClobberMemory();
        next = (next + 1) % kInputCount;
    }
    if (succeeded != 1 || digestLength != sizeof digest) state.SkipWithError("an OpenSSL digest call failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInputBytes));
}

}  // namespace

BENCHMARK(keccakPermuteCase)->Name("keccakPermute");
BENCHMARK(keccak512Case)->Name("keccak512/64B");
BENCHMARK(sha3_512Case)->Name("openssl_sha3_512/64B");
