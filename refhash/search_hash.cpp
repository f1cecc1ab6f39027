#include "refhash/search_hash.h"

#include <atomic>
#include <cstring>

#include "refhash/dataset_item.h"
#include "refhash/keccak_sponge.h"
#include "refhash/little_endian.h"
#include "refhash/search_paths.h"

namespace refhash {

namespace {

DerivePath fastestPath() {
    for (DerivePath path : {DerivePath::Avx512, DerivePath::Avx2}) {
        if (derivePathAvailable(path)) return path;
    }
    return DerivePath::Plain;
}

std::atomic<DerivePath>& chosenPath() {
    static std::atomic<DerivePath> path{fastestPath()};
    return path;
}

void headerLanes(const SearchHeader& header, std::uint64_t* lanes) {
    for (unsigned l = 0; l < 4; ++l)
        lanes[l] = detail::loadLe64(header.data() + 8 * l);
}

}  // namespace

std::uint64_t hashHead(const std::array<std::uint8_t, 32>& finalHash) {
    std::uint64_t head = 0;
    for (unsigned i = 0; i < 8; ++i)
        head = head << 8 | finalHash[i];
    return head;
}

bool meetsTarget(const std::array<std::uint8_t, 32>& finalHash, std::uint64_t target) {
    return hashHead(finalHash) <= target;
}

SearchResult searchHash(const SearchDataset& dataset, const SearchHeader& header, std::uint64_t nonce) {
    std::uint8_t seedInput[40];
    std::memcpy(seedInput, header.data(), 32);
    for (unsigned i = 0; i < 8; ++i)
        seedInput[32 + i] = static_cast<std::uint8_t>(nonce >> (8 * i));
    std::uint32_t seed[16];
    keccak512(seedInput, sizeof seedInput, seed);

    std::uint32_t mix[kPageWords];
    for (unsigned i = 0; i < kPageWords; ++i)
        mix[i] = seed[i % 16];
    std::uint32_t scratch[kPageWords];
    for (std::uint32_t r = 0; r < kSearchRounds; ++r) {
        const std::uint32_t pageIndex = fnvMix(r ^ seed[0], mix[r % kPageWords]) % dataset.pages();
        const std::uint32_t* page = dataset.page(pageIndex, scratch);
        for (unsigned i = 0; i < kPageWords; ++i)
            mix[i] = fnvMix(mix[i], page[i]);
    }

    std::uint32_t finalInput[24];
    std::memcpy(finalInput, seed, 64);
    for (unsigned k = 0; k < 8; ++k)
        finalInput[16 + k] = fnvMix(fnvMix(fnvMix(mix[4 * k], mix[4 * k + 1]), mix[4 * k + 2]), mix[4 * k + 3]);
    SearchResult result;
    std::memcpy(result.mixDigest.data(), finalInput + 16, 32);
    keccak256(finalInput, sizeof finalInput, result.finalHash.data());
    return result;
}

void searchNonces(const SearchDataset& dataset, const SearchHeader& header, std::uint64_t first, std::uint64_t count,
                  SearchResult* out) {
    std::uint64_t lanes[4];
    headerLanes(header, lanes);
    switch (chosenPath().load(std::memory_order_relaxed)) {
#ifdef REFHASH_X86_PATHS
        case DerivePath::Avx512:
            detail::searchNoncesAvx512(dataset, lanes, first, count, out);
            return;
        case DerivePath::Avx2:
            detail::searchNoncesAvx2(dataset, lanes, first, count, out);
            return;
#endif
        default:
            detail::searchNoncesPlain(dataset, lanes, first, count, out);
            return;
    }
}

bool setSearchPath(DerivePath path) {
    if (!derivePathAvailable(path)) return false;
    chosenPath().store(path == DerivePath::Auto ? fastestPath() : path, std::memory_order_relaxed);
    return true;
}

DerivePath activeSearchPath() {
    return chosenPath().load(std::memory_order_relaxed);
}

}  // namespace refhash
