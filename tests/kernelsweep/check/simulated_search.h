#pragma once
// Search launches simulated on the host for the search check's tests: a
// stand-in final hash (a mixing function of the nonce, which is all the check
// relies on), the host's evidence over windows, and a found buffer that a
// kernel body, run once per work-item, fills as the contract says or as a
// faulty kernel would.

#include <cstdint>
#include <functional>
#include <vector>

#include "kernelsweep/check/search_check.h"

namespace kernelsweep::simsearch {

constexpr std::uint32_t kFill = 0xC3A5C3A5u;                 // the entries' and guard's Words before a launch
constexpr std::uint64_t kSixteenth = 0x0FFFFFFFFFFFFFFFull;  // a target at which about one nonce in 16 solves

// The stand-in hash's top 64 bits for a nonce.
std::uint64_t mixNonce(std::uint64_t x);
FinalHash hashOf(std::uint64_t nonce);

// The host's evidence over windows, hashed nonce by nonce.
HostEvidence hostOver(const std::vector<NonceSpan>& windows, std::uint64_t target);

struct FoundBuffer {
    std::vector<std::uint32_t> words;
    std::uint32_t capacity;
    FoundBuffer(std::uint32_t cap, std::uint32_t guardWords);
    // Entry slot's two Words (dropped past the buffer's end).
    void store(std::uint64_t slot, std::uint64_t nonce);
    // The contract's report: count, and store when the count before was below capacity.
    void report(std::uint64_t nonce);
};

using KernelBody = std::function<void(const SearchLaunch&, std::uint64_t g, FoundBuffer&)>;

// Work-item g hashes nonce startNonce + g and reports it when it solves.
void rightKernel(const SearchLaunch& launch, std::uint64_t g, FoundBuffer& found);

// The found buffer after body ran for every work-item of the launch, with
// guardWords of guard.
FoundReadBack runKernel(const SearchLaunch& launch, const KernelBody& body, std::uint32_t guardWords = 16);

// The launch checked with every nonce hashed on the host.
SearchLaunchCheck checkWhole(const SearchLaunch& launch, const KernelBody& body);

// The solutions of the launch that pred picks, by the host's own hashing.
std::vector<std::uint64_t> solutionsWhere(const SearchLaunch& launch, const std::function<bool(std::uint64_t)>& pred);

}  // namespace kernelsweep::simsearch
