#pragma once
// The lines of a search run's report: what was searched and verified, and
// under a failed run its missed and false solutions by nonce and hash, the
// launches whose count was wrong, and what landed where no entry belongs.
// Each function returns whole lines, each ending in "\n" (empty: nothing to say).

#include <cstddef>
#include <cstdint>
#include <string>

#include "kernelsweep/check/search_check.h"
#include "kernelsweep/check/search_tally.h"
#include "kernelsweep/check/sweep_result.h"

namespace kernelsweep {

// "2^24" for a power of two from 2^10 on, the decimal number otherwise.
std::string nonceCountText(std::uint64_t count);

// The hash's 64 hexadecimal digits, bytes in order, lower case.
std::string hashText(const FinalHash& hash);

// "2^24 nonces searched; all 1021 reported solutions verified; completeness
// checked on 196608 nonces" (or "on every nonce"); false reports are counted in it.
std::string verificationText(const SearchTally& tally);

// The faults under a failed run, one line each, indented by two spaces: the
// first `listed` missed and false solutions, duplicates, the count, the
// guard. Empty for a run that passed.
std::string searchFaultLines(const SearchTally& tally, std::size_t listed = kListedSolutions);

// "38.2 MH/s, 81 % of this device's page-read bound (47.1 MH/s)": a search
// kernel's hash rate beside its device's bound (0: not measured); on a device
// that is a CPU (the stand-in of a GPU, say), followed by "; the figures are
// the CPU's, not a GPU's".
std::string hashRateText(double hashesPerSecond, double boundHashesPerSecond, bool cpuDevice);

// The lines before the runs: the source, its kernels, the dataset kernel
// and the build options; the placement; each device with its card's
// identity; how far each kernel's signature was checked; the source's AMD
// paths; the notes on scenarios left out.
std::string searchSettingLines(const SweepResult& result);

// "scenario across-2^32: dataset ..., nonces 4294965248..4294969343 (2^12),
// target 0x..., capacity 65536, local 64" and under it what it is for, each
// wrapped to the terminal's width.
std::string searchScenarioLines(const SearchScenario& scenario);

// "PASS dataset by K on device 0: 32768 of 32768 items match the host's",
// with the first differing items when some differ.
std::string datasetBuildLine(const DatasetBuild& build);

// The run line, its verdict first, and under it what failed, the
// simulator's findings and build, the hints, the rate over the passes and,
// for a failed run, the command that runs it alone. Every line but that
// command is wrapped to the terminal's width, a list between its entries.
std::string searchRunLines(const SearchRun& run);

// A hint found across runs, after the runs: "hint for Search on device 0, prime-pages: ...".
std::string searchLateHintLine(const SearchRun& run, const Hint& hint);

// After the runs: the AMD lines no check ran, each device's verdict (not on
// the simulator), then "PASS: 10 of 10 search runs pass".
std::string searchClosingLines(const SweepResult& result);

}  // namespace kernelsweep
