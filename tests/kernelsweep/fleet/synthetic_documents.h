#pragma once
// Sweep documents made up for the fleet's tests, in the form kernelsweep
// --json writes: one card each (or several), with the runs of a small battery,
// failing where asked.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fleettest {

struct SyntheticCard {
    std::string name = "gfx1030";
    std::string pciAddress = "0000:03:00.0";  // empty: the platform gave none
    unsigned index = 0;
    std::string assignedGpu;
    unsigned failingScenario = ~0u;  // the scenario whose runs fail; none by default
    double rate = 1000;              // items per second of every run
};

struct SyntheticSweep {
    std::string host = "node01";
    std::string time = "2026-12-01T10:00:00Z";
    std::string sourceHash = "aa11";
    std::vector<std::string> kernels = {"Init1", "Init2"};
    std::string buildOptions = "-cl-std=CL2.0 -Werror";
    std::vector<SyntheticCard> cards = {SyntheticCard{}};
    std::vector<std::string> scenarios = {"kernelcheck-launch", "across-cache-end", "wide-launch"};
    bool withFormatVersion = true;  // false: a document from before the format version, hash and identities
    std::string slurmJob;           // when not empty, the document carries a Slurm placement of this job
};

// 64 items checked per run; a failing run has 8 wrong items.
constexpr std::uint64_t kItemsPerRun = 64;
constexpr std::uint64_t kWrongItemsPerFailingRun = 8;

nlohmann::ordered_json syntheticDocument(const SyntheticSweep& sweep);

}  // namespace fleettest
