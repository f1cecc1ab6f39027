/*
 * Builds the Search kernel's battery from one shared base. Each scenario changes only the fields
 * its fault needs: the nonce start, header, target, capacity, launch split or dataset. The base
 * reads a power-of-two derived dataset from the generated Cache and uses the distinct header. It
 * searches 4096 nonces in one launch at a target that about one nonce in sixteen meets.
 * describeSearchDataset gives any scenario's dataset in words for run lines.
 */
#include "kernelsweep/plan/search_scenarios.h"

#include "cachegen/generated_cache.h"
#include "kernelsweep/format/quantity_text.h"
#include "kernelsweep/plan/scenarios.h"

namespace kernelsweep {
namespace {

// One step of the nonce's high 32-bit Word: a start built from multiples of it sits at or just
// below a 2^32 boundary.
constexpr std::uint64_t kHighWordStep = std::uint64_t{1} << 32;
constexpr std::uint64_t kSixteenth = std::uint64_t{1} << 60;  // about one nonce in 16 solves

// Two items per page: 2^18 pages give 2^19 items, and at 64 bytes each that is 32 MiB.
SearchDatasetChoice derivedPages(std::uint64_t pages) {
    SearchDatasetChoice dataset;
    dataset.cache = CacheChoice{std::nullopt, cachegen::kGeneratedCacheItems};
    dataset.items = 2 * pages;
    return dataset;
}

// count equals launchNonces, so the base scenario runs in one launch. About 4096 / 16 = 256 nonces
// solve, well within a capacity of 1024.
SearchScenario base(std::string name, std::string purpose) {
    SearchScenario s;
    s.name = std::move(name);
    s.purpose = std::move(purpose);
    s.dataset = derivedPages(kBatteryDatasetPages);
    s.header = distinctHeader();
    s.count = 4096;
    s.target = kSixteenth;
    s.capacity = 1024;
    s.launchNonces = s.count;
    return s;
}

}  // namespace

SearchHeaderBytes distinctHeader() {
    SearchHeaderBytes header{};
    // Byte i is 0x10 + 7i. The 32 bytes run from 0x10 to 0xE9 without wrapping, so no two are
    // equal.
    for (std::size_t i = 0; i < header.size(); ++i) header[i] = static_cast<std::uint8_t>(0x10 + 7 * i);
    return header;
}

SearchHeaderBytes uniformHeader() {
    SearchHeaderBytes header{};
    header.fill(0x5A);
    return header;
}

std::vector<SearchScenario> searchBattery() {
    std::vector<SearchScenario> battery;

    SearchScenario uniform = base("uniform-header",
                                  "the search itself: the seed's Keccak-512, the 64 page rounds, the digest, the final "
                                  "Keccak-256 (a header no byte order changes)");
    uniform.header = uniformHeader();
    battery.push_back(uniform);

    battery.push_back(base("header-bytes-differ", "the header's Word order or byte order"));

    SearchScenario crossing = base("across-2^32", "the carry into the nonce's high Word lost");
    // The start is 2048 below 2^32 and the count is 4096, so half the range lies below the
    // boundary and half above it, all in one launch.
    crossing.start = kHighWordStep - 2048;
    battery.push_back(crossing);

    SearchScenario high = base("high-word-set", "the nonce kept in 32 bits");
    // The high Word is 0xAB and the low Word is 12345: a nonce kept in 32 bits loses the 0xAB.
    high.start = 0xAB * kHighWordStep + 12345;
    battery.push_back(high);

    SearchScenario atSolution = base("target-at-a-solution", "the target compared with < where a hash equal to it solves");
    atSolution.targetAtSolution = 12;
    battery.push_back(atSolution);

    SearchScenario every = base("every-nonce-solves",
                                "found[0] past capacity, entries stored past capacity (every nonce solves)");
    // With an all-ones target every one of the 1024 nonces solves against a capacity of 100, so
    // found[0] runs past capacity.
    every.target = ~std::uint64_t{0};
    every.count = every.launchNonces = 1024;
    every.capacity = 100;
    battery.push_back(every);

    SearchScenario many = base("many-solutions",
                               "a count not increased atomically: a quarter of 2^16 nonces solve, over 256 "
                               "work-groups of 256");
    // 2^62 is a quarter of the 64-bit range, so about 2^14 of the 2^16 nonces solve, half the
    // capacity of 2^15. 2^16 / 256 gives the 256 work-groups.
    many.count = many.launchNonces = 1u << 16;
    many.localSize = 256;
    many.target = std::uint64_t{1} << 62;
    many.capacity = 1u << 15;
    battery.push_back(many);

    SearchScenario prime = base("prime-pages", "the page index masked instead of taken modulo a page count that is "
                                               "not a power of two");
    prime.dataset = derivedPages(kBatteryPrimePages);
    battery.push_back(prime);

    SearchScenario longRange = base("long-range",
                                    "launch boundaries of a range searched in several launches, completeness checked "
                                    "on windows at each launch's ends");
    // The start is 2^16 below 3 * 2^32, and the 2^17 nonces go in four launches of 2^15. The high
    // Word therefore steps exactly where the second launch ends and the third begins.
    longRange.start = 3 * kHighWordStep - (1u << 16);
    longRange.count = 1u << 17;
    longRange.launchNonces = 1u << 15;
    longRange.windowNonces = 1u << 11;
    longRange.capacity = 1u << 13;
    battery.push_back(longRange);

    SearchScenario large = base("dataset-over-4GiB", "a page's byte offset computed in 32 bits (synthetic content)");
    large.dataset.synthetic = true;
    // (2^25 + 2^22) pages at two 64-byte items each is 4 GiB + 0.5 GiB. Because it is synthetic,
    // make derives nothing for it.
    large.dataset.items = 2 * kBatteryLargePages;
    battery.push_back(large);
    return battery;
}

SearchScenario simulatedSearchScenario(std::uint32_t localSize) {
    SearchScenario s = base("simulated-launch", "races on found[0] or the entries, reads outside the dataset");
    s.dataset = derivedPages(1021);
    s.localSize = localSize;
    // Two work-groups in one launch. The capacity is twice the count, so every entry fits even
    // though the all-ones target makes every nonce solve.
    s.count = s.launchNonces = 2 * std::uint64_t{localSize};
    s.target = ~std::uint64_t{0};
    s.capacity = static_cast<std::uint32_t>(2 * s.count);
    return s;
}

std::string describeSearchDataset(const SearchDatasetChoice& dataset) {
    const std::string size = memoryText(datasetBytes(dataset));
    // A synthetic dataset is told in pages (items / 2); a derived one is told in items, along with
    // the Cache it comes from.
    if (dataset.synthetic) return "synthetic, " + std::to_string(dataset.items / 2) + " pages (" + size + ")";
    return "derived from the " + describeCache(dataset.cache) + ", " + std::to_string(dataset.items) + " items (" +
           size + ")";
}

}  // namespace kernelsweep
