#pragma once
// The check of one Search launch: the solutions the kernel reported in its
// found buffer against the host's final hashes. Every reported nonce is
// hashed again on the host; completeness is judged on the nonces the host
// hashed in full (the whole launch, or windows of it on long ranges). Missed
// and false solutions are named by nonce and hash.
//
// The found buffer: found[0] counts the solutions (it may pass capacity); the
// entry of the k-th solution, k < capacity, is its nonce's low Word at
// found[1 + 2k] and its high Word at found[2 + 2k]; the Words after
// found[2 * capacity] are a guard that no launch may write.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace kernelsweep {

constexpr std::size_t kListedSolutions = 8;    // missed and false solutions named under a failed run
constexpr std::size_t kKeptSolutions = 1024;  // missed and false solutions kept per launch

// A final hash, its 32 bytes in order.
using FinalHash = std::array<std::uint8_t, 32>;

// The first 8 bytes of the hash as a big-endian number: what the target bounds.
std::uint64_t hashTop64(const FinalHash& hash);

// Nonces first .. first + count - 1 (never past 2^64 - 1).
struct NonceSpan {
    std::uint64_t first = 0;
    std::uint64_t count = 0;

    std::uint64_t last() const { return first + (count - 1); }
    bool contains(std::uint64_t nonce) const { return nonce >= first && nonce - first < count; }
    bool operator==(const NonceSpan& other) const { return first == other.first && count == other.count; }
};

// A nonce with its final hash as the host computes it.
struct NonceHash {
    std::uint64_t nonce = 0;
    FinalHash hash{};
};

// The host's final hash of any nonce over the run's dataset.
using NonceHasher = std::function<FinalHash(std::uint64_t nonce)>;

// One launch as the kernel was given it.
struct SearchLaunch {
    NonceSpan nonces;  // startNonce and the global size
    std::uint64_t target = 0;
    std::uint32_t capacity = 0;
};

// What the host hashed in full within one launch.
struct HostEvidence {
    std::vector<NonceSpan> windows;    // ascending, apart, inside the launch; every nonce in them was hashed
    std::vector<NonceHash> solutions;  // the solutions among them
};

// The found buffer read back: 1 + 2 * capacity Words, then the guard. Before
// the launch found[0] was 0 and every other Word fillPattern.
struct FoundReadBack {
    std::vector<std::uint32_t> words;
    std::uint32_t fillPattern = 0;
};

// A reported solution that is not one.
struct FalseSolution {
    std::uint64_t nonce = 0;
    FinalHash hash{};            // the host's hash of that nonce
    bool outsideLaunch = false;  // the nonce is not among the launch's
};

struct SearchLaunchCheck {
    std::uint64_t searched = 0;        // nonces in the launch
    std::uint64_t verifiedNonces = 0;  // nonces whose completeness was checked
    bool wholeLaunch = false;          // every nonce of the launch was hashed on the host
    std::uint64_t expected = 0;        // the host's solutions in the verified nonces
    std::uint32_t foundCount = 0;      // found[0]
    std::uint64_t entries = 0;         // entries read: found[0], at most capacity
    std::uint64_t reportedRight = 0;   // distinct reported nonces that are solutions of the launch

    // The host's solutions in the verified nonces not among the entries, by
    // nonce; the first kKeptSolutions of missedCount are kept.
    std::vector<NonceHash> missed;
    std::uint64_t missedCount = 0;
    // Solutions of the verified nonces that no entry can name because found[0]
    // passed capacity yet stays below the host's count: known by number only.
    std::uint64_t missedUnnamed = 0;
    // Entries whose nonce is outside the launch or above the target, by nonce;
    // the first kKeptSolutions of falseCount are kept.
    std::vector<FalseSolution> falseSolutions;
    std::uint64_t falseCount = 0;
    std::vector<std::uint64_t> duplicates;  // nonces stored in more than one entry (each once)
    std::uint64_t unwrittenEntries = 0;     // entries below found[0] still holding the fill pattern
    std::uint64_t strayEntries = 0;         // entries at or past found[0] (below capacity) written
    std::uint64_t strayRight = 0;           // of those, solutions of the launch
    std::uint64_t guardWordsWritten = 0;    // guard Words changed
    std::uint64_t guardSolutions = 0;       // guard Word pairs that read as solutions of the launch
    // found[0] against the host: equal where the whole launch was hashed, at
    // least the solutions known (verified ones and right entries) elsewhere.
    std::uint64_t countRequired = 0;
    bool countExact = false;
    bool countWrong = false;

    // What the shapes of the faults say, over every missed and false solution.
    bool missedAllAtTarget = false;       // missed ones exist and each hash's top 64 bits equal the target
    std::uint64_t missedPastCrossing = 0;  // missed at nonces whose high Word is not the launch's first's
    bool launchCrosses = false;            // the launch's nonces cross a multiple of 2^32
    // False entries outside the launch whose low Word is that of a nonce of
    // the launch: the high Word is all that is wrong in them.
    std::uint64_t falseHighWordOnly = 0;

    bool passed() const;
};

// Checks one launch. host.windows lie inside launch.nonces; hasher gives the
// hash of any reported nonce (inside the launch or not).
SearchLaunchCheck checkSearchLaunch(const SearchLaunch& launch, const HostEvidence& host,
                                    const FoundReadBack& found, const NonceHasher& hasher);

// Whether the hash is a solution at the target.
inline bool solves(const FinalHash& hash, std::uint64_t target) { return hashTop64(hash) <= target; }

}  // namespace kernelsweep
