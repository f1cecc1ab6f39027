#pragma once
// The scenarios a sweep runs: the default battery, each scenario aimed at
// faults that kernelcheck's single work-group at item 0 cannot show, or the
// one range the command line asks for.

#include <cstdint>
#include <string>
#include <vector>

#include "kernelsweep/plan/command_line.h"
#include "kernelsweep/sweep_types.h"
#include "refhash/dataset_item.h"

namespace kernelsweep {

// How a scenario's launches take their shape from a kernel.
enum class ShapePolicy {
    // The kernel's reqd_work_group_size, when it declares one, sets the local
    // size (a ceiling scenario also comes down to what the kernel allows).
    honourDeclared,
    // The scenario's launch exactly, as kernelcheck launches: a kernel whose
    // declaration forbids it fails the scenario without a launch.
    exact,
};

// One range of one Cache at one work-group size.
struct Scenario {
    std::string name;         // short, for run lines and JSON
    std::string purpose;      // what a failure here points at, one line
    CacheChoice cache;        // the Cache the kernels read
    std::uint32_t start = 0;  // first dataset item
    std::uint32_t count = 0;  // items
    std::uint32_t localSize = kDefaultLocalSize;
    // localSize is a ceiling: a device or kernel whose work-groups are smaller
    // runs the scenario at its own largest instead.
    bool localUpToLimit = false;
    ShapePolicy shape = ShapePolicy::honourDeclared;
    // Launches of exactly the items asked for, the last work-group smaller
    // (non-uniform work-groups, OpenCL 2.0): run only on devices that allow them.
    bool nonUniform = false;
};

// The generated Cache of the battery's large-Cache scenario: 2^20 + 7 Items
// (64 MiB), so that Item indices take 21 bits, more than epoch 0's 18, while
// the Words keep the generator's 15-bit values.
constexpr std::uint32_t kLargeGeneratedCacheItems = (1u << 20) + 7;

// The wide launch: more than 2^16 items in one launch, in work-groups of 256
// (AMD hosts' usual choice), over a small generated Cache that keeps the
// device's work per item low.
constexpr std::uint32_t kWideLaunchLocalSize = 256;
constexpr std::uint32_t kWideLaunchCacheItems = 1031;
constexpr std::uint32_t kWideLaunchStart = 200;
constexpr std::uint32_t kWideLaunchCount = (1u << 16) + 300;

// The small Cache: fewer Items than a shortcut for the modulo may assume (a
// single-precision reciprocal corrected once is exact for the battery's other
// Caches, from a few hundred Items up, and picks wrong parents here).
constexpr std::uint32_t kSmallCacheItems = 97;
constexpr std::uint32_t kSmallCacheCount = 256;

// The first dataset index that needs more than 24 bits.
constexpr std::uint32_t kFirstIndexPast24Bits = 1u << 24;

// The top of the index range: the last items below 2^32, ending exactly at
// 2^32 - 1, so that startIndex + itemsToDerive is 2^32 (0 in 32 bits) and
// every index is 2^31 or more. Not a multiple of 64, so that the last
// work-group's spare work-items have indices past 2^32.
constexpr std::uint32_t kTopRangeCount = 1000;
constexpr std::uint32_t kTopRangeStart = static_cast<std::uint32_t>((std::uint64_t{1} << 32) - kTopRangeCount);

// The battery (when runsBattery(options); only the scenarios --scenario names,
// in the battery's order, when it names any), or the one range over the chosen Cache.
std::vector<Scenario> planScenarios(const CommandLine& options);

// --sanitize's one scenario: by default the generated Cache, 150 items from 45
// before its end at local 64 (three work-groups, a partial last one, a start
// above 0, the Cache's end crossed); --start, --count, --local, --cache-items
// and --epoch change it.
Scenario sanitizeScenario(const CommandLine& options);

// --sanitize's second default scenario: one work-group of 256 (or the
// kernel's largest), partly filled, over the same first items: local ids
// past 64, where a local array sized for 64 work-items overruns, and 184
// spare work-items. Kept short: it runs with the uninitialized-value checks,
// which simulate about three times slower.
constexpr std::uint32_t kSanitizeWideLocalSize = 256;
constexpr std::uint32_t kSanitizeWideCount = 72;

// A scenario of --sanitize, and whether the simulator checks it for reads of
// uninitialized values.
struct SimulatedScenario {
    Scenario scenario;
    bool uninitializedChecks = false;
};

// --sanitize's scenarios. By default sanitizeScenario's at local 64, without
// the uninitialized-value checks, and the wide one above, with them; a
// kernel that declares its work-group size runs both at that size. With
// --start, --count, --local, --cache-items or --epoch the one scenario asked
// for, with the checks when it is one work-group (they run on one work-group
// per kernel, for their cost).
std::vector<SimulatedScenario> sanitizeScenarios(const CommandLine& options);

// The Cache in words: "generated Cache of 12345 Items", "epoch 0 Cache of 262139 Items".
std::string describeCache(const CacheChoice& cache);

// The Cache in one token for run lines: "generated:12345", "epoch0:262139".
std::string cacheToken(const CacheChoice& cache);

// Bytes of the Cache.
inline std::uint64_t cacheBytes(const CacheChoice& cache) {
    return std::uint64_t{cache.items} * refhash::kItemBytes;
}

// "0..63": first and last dataset item of a range of count >= 1 items.
std::string rangeText(std::uint32_t start, std::uint32_t count);

}  // namespace kernelsweep
