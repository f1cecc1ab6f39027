#pragma once
// The comparison of items read back from a device with the host's items:
// every item, items left as the fill pattern, and the guard zone after the
// items asked for.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "refhash/dataset_item.h"

namespace kernelsweep {

using refhash::kItemWords;
constexpr std::size_t kListedMismatches = 8;  // mismatching items listed under a failed run

// One item that differs: its first differing Word.
struct Mismatch {
    std::uint32_t item = 0;      // dataset index
    unsigned word = 0;           // 0..15
    std::uint32_t expected = 0;  // the host's Word
    std::uint32_t got = 0;       // the device's Word
    bool unwritten = false;      // all 16 Words still the fill pattern
};

// The tally of one run, built up slice by slice.
struct ItemTally {
    std::uint64_t checked = 0;
    std::uint64_t matching = 0;
    std::uint64_t unwritten = 0;            // items that differ and still hold the fill pattern
    std::uint64_t guardItemsWritten = 0;    // guard-zone items with any Word changed
    std::vector<Mismatch> firstMismatches;  // the first kListedMismatches, by dataset index

    bool writtenOutside() const { return guardItemsWritten > 0; }
    bool passed() const { return checked == matching && !writtenOutside(); }
};

// Whether all 16 Words of item are the fill pattern.
bool isUnwritten(const std::uint32_t* item, std::uint32_t fillPattern);

class FailureShape;

// Adds count items read back (got, 16 Words each) against the host's items
// (expected), item 0 of both being dataset item start; and, when shape is
// given, every differing item to it.
void tallyItems(const std::uint32_t* expected, const std::uint32_t* got, std::uint32_t start, std::uint32_t count,
                std::uint32_t fillPattern, ItemTally& tally, FailureShape* shape = nullptr);

// Adds the guard zone's Words read back (whole items of 16 Words).
void tallyGuard(const std::vector<std::uint32_t>& guard, std::uint32_t fillPattern, ItemTally& tally);

}  // namespace kernelsweep
