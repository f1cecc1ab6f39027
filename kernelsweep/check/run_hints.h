#pragma once
// Hints: a failed run whose read-back has the shape a known kernel mistake
// leaves gets one line naming the likely mistake. Each shape is checked
// against the host's items, so a run whose items all match never gets one.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kernelsweep {

enum class HintKind {
    nothingWritten,        // no item of the range written, start 0
    offsetByStart,         // the range unwritten up to startIndex, items stored at result[startIndex + i]
    unwrittenPastStart,    // no item of the range written, start > 0: another run must tell why
    endOfRange,            // the last startIndex items unwritten: itemsToDerive read as the end of the range
    accumulated,           // every Word the host's XOR (or plus) the fill pattern: accumulated into, not stored
    launchIndex16Bits,     // in a launch of more than 65536 items, those from 65536 on differ
    groupSizeAssumed,      // items past groups x a smaller size unwritten: work-group size taken as a constant
    arithmetic24Bits,      // every item below 2^24 matches, many at or past it differ
    boundsOffByOne,        // exactly one of several spare work-items wrote the item after the range
    startIgnored,          // each item is dataset item i instead of startIndex + i
    startTwice,            // each item is dataset item 2 * startIndex + i
    shifted,               // each item is the host's item a constant number of places away
    localIdIndex,          // later work-groups repeat the first group's items in their own places
    firstGroupOnly,        // only the first work-group wrote: later ones skipped their items or wrote over it
    offset16Bits,          // items from 4096 (or 1024) on land on the first ones
    seedNotModulo,         // only the items at or past the Cache's Item count differ
    noBoundsCheck,         // the spare work-items past itemsToDerive wrote their items into the guard
    signExtendedCache,     // fails on full-range Cache Words only (found across runs)
    narrowCacheIndex,      // fails on larger Caches only (found across runs)
    smallCacheModulo,      // fails on a small Cache only (found across runs)
    stateBetweenLaunches,  // fails in the sweep, passes alone in a fresh program (found by an isolated repeat)
    subGroupSizeAssumed,   // passes with the emulated sub-groups of one size, fails with the other's (across runs)
    // Search kernels (check/search_hints.h).
    nonceHighWord,    // missed only past a crossing of 2^32, or reported with only the high Word wrong
    targetExclusive,  // missed exactly the solutions whose top 64 bits equal the target
    pastCapacity,     // the guard written where found[0] passed capacity
    countShort,       // found[0] below the solutions, the entries it has right
    pageMask,         // fails only where the page count is not a power of two (found across runs)
    pageOffset32,     // fails only over a dataset past 4 GiB (found across runs)
    headerOrder,      // fails only on headers whose bytes differ (found across runs)
};

struct Hint {
    HintKind kind;
    std::string text;  // one line, no newline
};

// Writes the host's item `index` (16 Words) to out: for items outside the
// range, which some shapes are recognised by.
using ItemDeriver = std::function<void(std::uint32_t index, std::uint32_t* out)>;

// One launch's read-back beside the host's items.
struct ReadBack {
    const std::uint32_t* expected = nullptr;  // count items of 16 Words: dataset items start..
    const std::uint32_t* got = nullptr;       // count items read back
    std::uint32_t start = 0;
    std::uint32_t count = 0;
    std::uint32_t localSize = 0;
    std::uint32_t cacheItems = 0;
    std::uint32_t fillPattern = 0;
    const std::uint32_t* guard = nullptr;  // the guard zone after the last launch's items (may be null)
    std::uint32_t guardItems = 0;          // items in it
    std::uint32_t itemsPerLaunch = 0;      // items of every launch but the last; 0: the range was one launch
};

// The hints for one failed slice, most specific first; none when every item
// matches and the guard is untouched.
std::vector<Hint> findRunHints(const ReadBack& readBack, const ItemDeriver& derive);

// A wrong item that is another of the host's items: the item at dataset index
// `item` holds the host's item `holds`.
struct Misplacement {
    std::uint32_t item = 0;
    std::uint32_t holds = 0;
};

// Where the first written wrong item of the read-back came from: looked up
// among the host's items of the range, then at the places a shift by
// startIndex or by the work-group size would take it from. Empty when it is
// none of them. One such line explains a shift of every item at once.
std::optional<Misplacement> findMisplacedItem(const ReadBack& readBack, const ItemDeriver& derive);

}  // namespace kernelsweep
