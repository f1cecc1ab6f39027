#pragma once
// The battery of a Search kernel: each scenario a launch shape, dataset,
// header and target that one kind of search fault shows in, and what a
// failure there points at. Like the item battery, it runs without a range on
// the command line.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

using SearchHeaderBytes = std::array<std::uint8_t, 32>;

struct SearchScenario {
    std::string name;
    std::string purpose;  // what a failure here points at, one line
    SearchDatasetChoice dataset;
    SearchHeaderBytes header{};
    std::uint64_t start = 0;  // first nonce
    std::uint64_t count = 0;  // nonces, a multiple of localSize
    std::uint32_t localSize = 64;
    std::uint64_t target = 0;
    // n > 0: the target is the top 64 bits of the n-th smallest final hash of
    // the range, so that a solution's hash equals it; target is then unused.
    std::uint32_t targetAtSolution = 0;
    std::uint32_t capacity = 0;
    std::uint64_t launchNonces = 0;  // nonces per launch (a multiple of localSize); the last may be shorter
    std::uint64_t windowNonces = 0;  // 0: every nonce verified; else the windows' size (check/verified_windows.h)
};

// The header of the battery's scenarios but one: its 32 bytes all differ, so
// that a header read in another Word or byte order hashes differently.
SearchHeaderBytes distinctHeader();
// A header whose bytes are all the same: the one no reordering changes.
SearchHeaderBytes uniformHeader();

// The derived dataset of most scenarios: 2^18 pages (32 MiB) derived from
// the generated Cache, a power of two; the prime-pages scenario's 262139
// pages; and the synthetic dataset past 4 GiB (2^25 + 2^22 pages, 4.5 GiB).
constexpr std::uint64_t kBatteryDatasetPages = std::uint64_t{1} << 18;
constexpr std::uint64_t kBatteryPrimePages = 262139;
constexpr std::uint64_t kBatteryLargePages = (std::uint64_t{1} << 25) + (std::uint64_t{1} << 22);

// The battery, in the order it runs (the large synthetic dataset last).
std::vector<SearchScenario> searchBattery();

// --search --sanitize's one launch: 128 nonces in two work-groups of 64 (or
// --local's), every one a solution, so that every work-item takes the count
// and stores its entry while the simulator watches for races; a small derived
// dataset of 1021 pages.
SearchScenario simulatedSearchScenario(std::uint32_t localSize);

// Bytes of a dataset.
inline std::uint64_t datasetBytes(const SearchDatasetChoice& dataset) { return dataset.items * 64; }

// "derived from the generated Cache of 12345 Items, 524288 items (32 MiB)",
// "synthetic, 37748736 pages (4.5 GiB)".
std::string describeSearchDataset(const SearchDatasetChoice& dataset);

}  // namespace kernelsweep
