#pragma once
// kernelsweep's command line: parsing and every check that needs no device.
// Parsing prints nothing; the caller prints the help, the version or the
// one-line error and chooses the exit status.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cachegen/epoch_cache.h"
#include "kernelsweep/plan/sweep_options.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

// What --search reads: the search's inputs and its dataset's size. --start and
// --count are nonces here, 64 bits wide, and the Cache options say which Cache
// the dataset is derived from.
struct SearchSetting {
    std::array<std::uint8_t, 32> header{};      // --header: 64 hex digits (default 32 zero bytes)
    std::optional<std::uint64_t> target;        // --target: solutions have a final hash head at most this
    std::optional<std::uint64_t> start;         // --start: first nonce of the one range
    std::optional<std::uint64_t> count;         // --count: nonces in the one range, >= 1
    std::optional<std::uint32_t> datasetItems;  // --dataset-items: items derived from the generated Cache (even)
    std::optional<std::string> datasetFrom;     // --dataset-from: the source's dataset kernel builds it on the device
};

// Everything the command line sets, defaults filled in.
struct CommandLine {
    std::string program = "kernelsweep";                    // the program as it was started (argv[0])
    SweepOptions sweep;                                     // -s, -k, --build-options, -p/-d/-t, --repeat
    bool kernelsGiven = false;                              // -k given: --isa then reports these only
    bool list = false;                                      // --list: print platforms and devices
    bool reference = false;                                 // --reference: host items only, no device
    std::vector<std::string> isaTargets;                    // --isa: AMD GPU targets to compile for offline
    bool sanitize = false;                                  // --sanitize: each kernel once on Oclgrind
    std::optional<std::uint32_t> cacheItems;                // --cache-items: generated Cache of N Items
    std::optional<std::uint32_t> epoch;                     // --epoch: the real Cache of epoch E
    std::optional<std::uint32_t> start;                     // --start: first dataset index of the one range
    std::optional<std::uint32_t> count;                     // --count: items in the one range
    std::optional<std::uint32_t> localSize;                 // --local: work-group size (64 when absent)
    std::vector<std::string> scenarios;                     // --scenario: battery scenarios to run (empty: all)
    std::optional<std::string> jsonPath;                    // --json: file, or "-" for standard output
    std::optional<std::string> htmlPath;                    // --html: the page's file (never standard output)
    double timeoutSeconds = 120;                            // --timeout: limit per launch
    bool strict = false;  // --strict: lines only AMD's targets compile, and no check ran, fail the sweep
    bool search = false;                                    // --search: the kernels are Search kernels
    SearchSetting searchSetting;                            // what --search reads
};

using cachegen::kMaxEpoch;                            // the last epoch --epoch accepts
constexpr std::uint32_t kDefaultLocalSize = 64;       // work-group size when --local is absent
constexpr std::uint32_t kDefaultRangeCount = 4096;    // --count when one range runs without it
constexpr std::uint32_t kDefaultReferenceCount = 64;  // --count of --reference without it
constexpr std::uint32_t kMaxRepeat = 10000;           // the most passes --repeat accepts
// --dataset-items of --search without it: 32 MiB derived in well under a
// second on two cores, 262139 pages (a prime, so no mask can stand in for
// the modulo).
constexpr std::uint32_t kDefaultSearchDatasetItems = 2 * 262139;
// --sanitize's range without --start/--count: 150 items (three work-groups of
// 64, the last one partial) starting this many items before the Cache's end.
constexpr std::uint32_t kSanitizeCount = 150;
constexpr std::uint32_t kSanitizeItemsBeforeCacheEnd = 45;

// What the caller does after parsing.
enum class ParseOutcome {
    run,           // options holds the run's settings
    printAndExit,  // text holds the help or the version, for standard output; exit 0
    usageError,    // text holds one line naming the option (no program name); exit 2
};

struct ParsedCommandLine {
    ParseOutcome outcome = ParseOutcome::run;
    CommandLine options;
    std::string text;
    // usageError: whether --help explains what went wrong (an unknown option, a
    // missing value), so that the error may point there; a value refused for
    // reasons of its own is explained by the error itself.
    bool helpExplains = false;
};

// Parses argv (argv[0] is the program) and checks every value that needs no device.
ParsedCommandLine parseCommandLine(int argc, const char* const* argv);

// Whether the default battery runs: none of --start, --count, --cache-items,
// --epoch, --dataset-items given.
bool runsBattery(const CommandLine& options);

// Parses a whole decimal number 0..2^32-1 written as digits only; false otherwise.
bool parseWord(const std::string& text, std::uint32_t& value);

// Parses a whole number 0..2^64-1, decimal or hexadecimal after 0x; false otherwise.
bool parseNumber64(const std::string& text, std::uint64_t& value);

}  // namespace kernelsweep
