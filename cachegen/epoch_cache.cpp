#include "cachegen/epoch_cache.h"

#include <cstring>

#include "refhash/dataset_item.h"
#include "refhash/item_divisor.h"
#include "refhash/keccak_sponge.h"
#include "refhash/little_endian.h"

namespace cachegen {

namespace {

using refhash::kItemBytes;

constexpr std::uint32_t kCacheRounds = 3;
constexpr std::uint32_t kPrefetchDistance = 4;

// Trial division by 2 and the odd numbers up to the square root; the sizes
// are below 2^28, so that is at most a few thousand divisions.
bool isPrime(std::uint64_t n) {
    if (n < 2) return false;
    if (n % 2 == 0) return n == 2;
    for (std::uint64_t d = 3; d * d <= n; d += 2) {
        if (n % d == 0) return false;
    }
    return true;
}

// The largest size start - k * step (k >= 0) whose count of `unit`-byte pieces is prime.
std::uint64_t lowerUntilPrime(std::uint64_t start, std::uint64_t step, std::uint64_t unit) {
    std::uint64_t bytes = start;
    while (!isPrime(bytes / unit))
        bytes -= step;
    return bytes;
}

}  // namespace

std::array<std::uint8_t, 32> epochSeed(std::uint32_t epoch) {
    std::array<std::uint8_t, 32> seed{};
    for (std::uint32_t e = 0; e < epoch; ++e)
        refhash::keccak256(seed.data(), seed.size(), seed.data());
    return seed;
}

std::uint32_t epochCacheItems(std::uint32_t epoch) {
    const std::uint64_t start = (std::uint64_t{1} << 24) + (std::uint64_t{1} << 17) * epoch - 64;
    return static_cast<std::uint32_t>(lowerUntilPrime(start, 2 * kItemBytes, kItemBytes) / kItemBytes);
}

std::uint32_t epochDatasetItems(std::uint32_t epoch) {
    const std::uint64_t start = (std::uint64_t{1} << 30) + (std::uint64_t{1} << 23) * epoch - 128;
    return static_cast<std::uint32_t>(lowerUntilPrime(start, 4 * kItemBytes, 2 * kItemBytes) / kItemBytes);
}

void fillCacheFromSeed(const std::array<std::uint8_t, 32>& seed, std::uint32_t itemCount, std::uint8_t* blocks) {
    // Every Item depends on the one before it, so this is one chain of
    // 4 * itemCount single-block digests; all the work beside them is an XOR of
    // two Items and one remainder, kept out of the divide unit. The latest
    // Item stays in `current`, aligned, and each digest reads it from there:
    // read back from blocks, whose alignment is the caller's, it would wait
    // for stores that straddle cache lines, on the chain itself.
    alignas(64) std::uint8_t current[kItemBytes];
    refhash::keccak512(seed.data(), seed.size(), current);
    std::memcpy(blocks, current, kItemBytes);
    for (std::uint32_t i = 1; i < itemCount; ++i) {
        refhash::keccak512Of64(current, current);
        std::memcpy(blocks + std::size_t{i} * kItemBytes, current, kItemBytes);
    }

    const refhash::detail::ItemDivisor items = refhash::detail::makeItemDivisor(itemCount);
    const auto chosenItem = [&](std::uint32_t i) {
        const std::uint32_t other =
            refhash::detail::remainder(refhash::detail::loadLe32(blocks + std::size_t{i} * kItemBytes), items);
        return blocks + std::size_t{other} * kItemBytes;
    };
    // current holds Item n - 1, the previous Item of Item 0, when each round starts.
    for (std::uint32_t round = 0; round < kCacheRounds; ++round) {
        for (std::uint32_t i = 0; i < itemCount; ++i) {
            // The Item that Item i + kPrefetchDistance will read is known now
            // (its Word 0 is not rewritten before then); fetching it early
            // keeps a miss in a large Cache off the chain of digests.
            if (i + kPrefetchDistance < itemCount) {
                // Both ends: an Item that is not 64-byte aligned spans two cache lines.
                const std::uint8_t* ahead = chosenItem(i + kPrefetchDistance);
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + kItemBytes - 1);
            }
            const std::uint8_t* chosen = chosenItem(i);
            for (unsigned k = 0; k < kItemBytes; ++k)
                current[k] ^= chosen[k];
            refhash::keccak512Of64(current, current);
            std::memcpy(blocks + std::size_t{i} * kItemBytes, current, kItemBytes);
        }
    }
}

void fillEpochCache(std::uint32_t epoch, std::uint8_t* blocks) {
    fillCacheFromSeed(epochSeed(epoch), epochCacheItems(epoch), blocks);
}

}  // namespace cachegen
