#include "cachegen/epoch_cache.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "refhash/keccak_sponge.h"

using namespace cachegen;

namespace {

std::array<std::uint8_t, 32> seedFromHex(const char* hex) {
    std::array<std::uint8_t, 32> seed{};
    for (std::size_t i = 0; i < seed.size(); ++i) {
        unsigned byte = 0;
        std::sscanf(hex + 2 * i, "%2x", &byte);
        seed[i] = static_cast<std::uint8_t>(byte);
    }
    return seed;
}

// Published facts about the first epochs.
TEST(EpochSizes, KnownEpochs) {
    struct Case {
        std::uint32_t epoch;
        std::uint32_t cacheItems;
        std::uint32_t datasetItems;  // 0: not known here
    };
    const Case cases[] = {{0, 262139, 16777186}, {1, 264179, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(epochCacheItems(c.epoch), c.cacheItems) << "epoch " << c.epoch;
        if (c.datasetItems != 0) {
            EXPECT_EQ(epochDatasetItems(c.epoch), c.datasetItems) << "epoch " << c.epoch;
        }
    }
}

// Whatever the epoch: the sizes sit at or below their starting sizes by whole
// steps, the counts are prime, and the sizes grow with the epoch. The last
// epoch's dataset has more than 2^32 bytes, which must not wrap. Epoch 1574
// passes a square on the way down (1867^2 Items), which a prime test must
// refuse.
TEST(EpochSizes, PrimeCountsBelowTheStartingSizes) {
    const auto isPrime = [](std::uint64_t n) {
        for (std::uint64_t d = 2; d * d <= n; ++d) {
            if (n % d == 0) return false;
        }
        return n >= 2;
    };
    std::uint32_t previousCache = 0;
    std::uint32_t previousDataset = 0;
    for (std::uint32_t epoch : {0u, 1u, 2u, 30u, 31u, 500u, 1000u, 1574u, 2046u, kMaxEpoch}) {
        const std::uint64_t cacheBytes = std::uint64_t{epochCacheItems(epoch)} * 64;
        const std::uint64_t cacheStart = (std::uint64_t{1} << 24) + (std::uint64_t{1} << 17) * epoch - 64;
        EXPECT_LE(cacheBytes, cacheStart) << "epoch " << epoch;
        EXPECT_EQ((cacheStart - cacheBytes) % 128, 0u) << "epoch " << epoch;
        EXPECT_LT(cacheStart - cacheBytes, 128u * 1000) << "epoch " << epoch;
        EXPECT_TRUE(isPrime(cacheBytes / 64)) << "epoch " << epoch;

        const std::uint64_t datasetBytes = std::uint64_t{epochDatasetItems(epoch)} * 64;
        const std::uint64_t datasetStart = (std::uint64_t{1} << 30) + (std::uint64_t{1} << 23) * epoch - 128;
        EXPECT_LE(datasetBytes, datasetStart) << "epoch " << epoch;
        EXPECT_EQ((datasetStart - datasetBytes) % 256, 0u) << "epoch " << epoch;
        EXPECT_LT(datasetStart - datasetBytes, 256u * 1000) << "epoch " << epoch;
        EXPECT_TRUE(isPrime(datasetBytes / 128)) << "epoch " << epoch;

        EXPECT_GT(epochCacheItems(epoch), previousCache) << "epoch " << epoch;
        EXPECT_GT(epochDatasetItems(epoch), previousDataset) << "epoch " << epoch;
        previousCache = epochCacheItems(epoch);
        previousDataset = epochDatasetItems(epoch);
    }
}

TEST(EpochSeed, ChainOfKeccak256FromZeroBytes) {
    EXPECT_EQ(epochSeed(0), (std::array<std::uint8_t, 32>{}));
    EXPECT_EQ(epochSeed(1), seedFromHex("290decd9548b62a8d60345a988386fc84ba6bc95484008f6362f93160ef3e563"));
    for (std::uint32_t epoch : {1u, 2u, 100u}) {
        std::array<std::uint8_t, 32> next{};
        const std::array<std::uint8_t, 32> seed = epochSeed(epoch);
        refhash::keccak256(seed.data(), seed.size(), next.data());
        EXPECT_EQ(epochSeed(epoch + 1), next) << "epoch " << epoch;
    }
}

// The Cache rules written out directly, one Item at a time through the
// general-purpose sponge and the divide instruction, for small Caches.
std::vector<std::uint8_t> cacheByTheRules(const std::array<std::uint8_t, 32>& seed, std::uint32_t n) {
    std::vector<std::uint8_t> items(std::size_t{n} * 64);
    refhash::keccak512(seed.data(), seed.size(), &items[0]);
    for (std::uint32_t i = 1; i < n; ++i)
        refhash::keccak512(&items[64 * (i - 1)], 64, &items[64 * i]);
    for (int round = 0; round < 3; ++round) {
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t word0;
            std::memcpy(&word0, &items[64 * i], 4);
            const std::uint32_t previous = (i - 1 + n) % n;
            const std::uint32_t chosen = word0 % n;
            std::uint8_t mixed[64];
            for (int b = 0; b < 64; ++b)
                mixed[b] = items[64 * previous + b] ^ items[64 * chosen + b];
            refhash::keccak512(mixed, 64, &items[64 * i]);
        }
    }
    return items;
}

TEST(FillCacheFromSeed, FollowsTheRulesForSmallCaches) {
    for (std::uint32_t epoch : {0u, 1u}) {
        for (std::uint32_t n : {1u, 2u, 3u, 17u, 1000u}) {
            const std::array<std::uint8_t, 32> seed = epochSeed(epoch);
            std::vector<std::uint8_t> made(std::size_t{n} * 64);
            fillCacheFromSeed(seed, n, made.data());
            EXPECT_EQ(made, cacheByTheRules(seed, n)) << "seed of epoch " << epoch << ", " << n << " Items";
        }
    }
}

}  // namespace
