#pragma once
// Where a run's failures lie, kept bounded whatever the range: the failing
// items as ranges, the failures per work-group position (local id), and a
// strip of cells over the range (one per work-group, or per bucket of whole
// work-groups on long ranges) with the right, wrong and unwritten items of
// each and its first mismatches. The text, the JSON and the page draw on it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernelsweep/check/item_check.h"
#include "kernelsweep/check/mismatch_ranges.h"

namespace kernelsweep {

constexpr std::size_t kMaxStripCells = 512;  // cells of a run's strip
constexpr std::size_t kCellMismatches = 3;   // mismatches kept per cell, for its tooltip

struct StripCell {
    std::uint64_t checked = 0;              // items compared so far
    std::uint64_t wrong = 0;                // written but not the host's item
    std::uint64_t unwritten = 0;            // still the fill pattern
    std::vector<Mismatch> firstMismatches;  // the first kCellMismatches, in the order they came
};

class FailureShape {
  public:
    FailureShape() = default;
    // A run over dataset items start .. start + count - 1 in work-groups of
    // localSize, whose launches all begin at a whole work-group of the range.
    FailureShape(std::uint32_t start, std::uint32_t count, std::uint32_t localSize,
                 std::size_t maxCells = kMaxStripCells, std::size_t maxRanges = kMaxMismatchRanges);

    // Counts items first .. first + count - 1 as compared.
    void addChecked(std::uint32_t first, std::uint32_t count);
    // One differing item of the range (already counted by addChecked).
    void addMismatch(const Mismatch& mismatch);
    // One changed guard-zone item: item is its dataset position past the
    // launch it follows (past item 4294967295 it is counted, not placed),
    // localId the work-item that would have written it.
    void addGuardWrite(std::uint64_t item, std::uint32_t localId);
    // A guard zone of guardItems items, compared.
    void addGuardChecked(std::uint64_t guardItems) { guardChecked_ += guardItems; }

    std::uint32_t start() const { return start_; }
    std::uint32_t count() const { return count_; }
    std::uint32_t localSize() const { return localSize_; }
    std::uint32_t cellItems() const { return cellItems_; }  // items per cell, a multiple of localSize
    const std::vector<StripCell>& cells() const { return cells_; }
    const MismatchRanges& ranges() const { return ranges_; }
    // Failed items (wrong, unwritten and guard writes) per local id 0 .. localSize - 1.
    const std::vector<std::uint64_t>& byLocalId() const { return byLocalId_; }
    // Of those, the guard writes per local id.
    const std::vector<std::uint64_t>& guardByLocalId() const { return guardByLocalId_; }
    std::uint64_t guardChecked() const { return guardChecked_; }
    std::uint64_t guardWritten() const { return guardWritten_; }
    bool empty() const { return count_ == 0; }

  private:
    std::uint32_t start_ = 0, count_ = 0, localSize_ = 1, cellItems_ = 1;
    std::vector<StripCell> cells_;
    MismatchRanges ranges_;
    std::vector<std::uint64_t> byLocalId_;
    std::vector<std::uint64_t> guardByLocalId_;
    std::uint64_t guardChecked_ = 0, guardWritten_ = 0;
};

// Adds a slice's guard zones to shape: guard holds guardItems items after each
// launch, launchItems the items of each launch, the first of which is dataset
// item sliceStart.
void shapeGuard(const std::vector<std::uint32_t>& guard, std::uint32_t guardItems,
                const std::vector<std::uint32_t>& launchItems, std::uint32_t sliceStart, std::uint32_t fillPattern,
                FailureShape& shape);

}  // namespace kernelsweep
