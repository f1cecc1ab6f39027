#include "simulated_search.h"

namespace kernelsweep::simsearch {

std::uint64_t mixNonce(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

FinalHash hashOf(std::uint64_t nonce) {
    FinalHash hash{};
    std::uint64_t top = mixNonce(nonce);
    // The top mix fills bytes 0 to 7, most significant first, so byte 0 is its highest byte.
    for (int i = 7; i >= 0; --i, top >>= 8) hash[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(top);
    std::uint64_t rest = mixNonce(~nonce);
    for (std::size_t i = 8; i < 32; ++i, rest = mixNonce(rest)) hash[i] = static_cast<std::uint8_t>(rest);
    return hash;
}

HostEvidence hostOver(const std::vector<NonceSpan>& windows, std::uint64_t target) {
    HostEvidence host;
    host.windows = windows;
    for (const NonceSpan& window : windows)
        for (std::uint64_t i = 0; i < window.count; ++i)
            if (solves(hashOf(window.first + i), target)) host.solutions.push_back({window.first + i, hashOf(window.first + i)});
    return host;
}

FoundBuffer::FoundBuffer(std::uint32_t cap, std::uint32_t guardWords)
    : words(1 + 2 * std::size_t{cap} + guardWords, kFill), capacity(cap) {
    words[0] = 0;
}

void FoundBuffer::store(std::uint64_t slot, std::uint64_t nonce) {
    // Entry slot takes Words 1 + 2 * slot (low half) and 2 + 2 * slot (high half). It is dropped
    // whole if the high Word would fall past the end.
    if (2 + 2 * slot >= words.size()) return;
    words[1 + 2 * slot] = static_cast<std::uint32_t>(nonce);
    words[2 + 2 * slot] = static_cast<std::uint32_t>(nonce >> 32);
}

void FoundBuffer::report(std::uint64_t nonce) {
    // The count goes up even when the buffer is full, so a read-back count can exceed capacity
    // while only the first capacity nonces are stored.
    const std::uint32_t k = words[0]++;
    if (k < capacity) store(k, nonce);
}

void rightKernel(const SearchLaunch& launch, std::uint64_t g, FoundBuffer& found) {
    const std::uint64_t nonce = launch.nonces.first + g;
    if (solves(hashOf(nonce), launch.target)) found.report(nonce);
}

FoundReadBack runKernel(const SearchLaunch& launch, const KernelBody& body, std::uint32_t guardWords) {
    FoundBuffer found(launch.capacity, guardWords);
    for (std::uint64_t g = 0; g < launch.nonces.count; ++g) body(launch, g, found);
    // kFill goes with the Words so the check can tell untouched entries and guard Words apart.
    return {found.words, kFill};
}

SearchLaunchCheck checkWhole(const SearchLaunch& launch, const KernelBody& body) {
    return checkSearchLaunch(launch, hostOver({launch.nonces}, launch.target), runKernel(launch, body), hashOf);
}

std::vector<std::uint64_t> solutionsWhere(const SearchLaunch& launch, const std::function<bool(std::uint64_t)>& pred) {
    std::vector<std::uint64_t> nonces;
    for (std::uint64_t i = 0; i < launch.nonces.count; ++i) {
        const std::uint64_t nonce = launch.nonces.first + i;
        if (solves(hashOf(nonce), launch.target) && pred(nonce)) nonces.push_back(nonce);
    }
    return nonces;
}

}  // namespace kernelsweep::simsearch
