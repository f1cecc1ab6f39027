/*
 * Builds a bounded picture of where a run's failures fall. The constructor fixes how many items
 * each strip cell covers. The add methods then route every checked item, mismatch and guard write
 * to its cell, its local-id counter and the shared MismatchRanges. Offsets are taken from start_,
 * and the local id of a range item is its offset modulo localSize_, which holds because launches
 * begin at whole work-groups. shapeGuard walks a slice's guard read-back launch by launch and
 * places each changed guard item just past its launch's end.
 */
#include "kernelsweep/check/failure_shape.h"

#include <algorithm>

namespace kernelsweep {

FailureShape::FailureShape(std::uint32_t start, std::uint32_t count, std::uint32_t localSize, std::size_t maxCells,
                           std::size_t maxRanges)
    : start_(start), count_(count), localSize_(std::max<std::uint32_t>(localSize, 1)), ranges_(maxRanges) {
    // Cells hold whole work-groups. With count 1000000, localSize 256 and 512 cells, groups is
    // 3907, groupsPerCell is 8, cellItems is 2048 and the strip gets 489 cells. The 64-bit sums
    // keep count_ + localSize_ - 1 from wrapping.
    const std::uint64_t groups = (std::uint64_t{count_} + localSize_ - 1) / localSize_;
    const std::uint64_t cells = std::max<std::size_t>(maxCells, 1);
    const std::uint64_t groupsPerCell = (groups + cells - 1) / cells;
    // At least one group per cell, so an empty range still gets cellItems equal to localSize_ and
    // no cells.
    cellItems_ = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::max<std::uint64_t>(groupsPerCell, 1) * localSize_, std::uint64_t{1} << 31));
    cells_.resize(static_cast<std::size_t>((std::uint64_t{count_} + cellItems_ - 1) / cellItems_));
    byLocalId_.assign(localSize_, 0);
}

void FailureShape::addChecked(std::uint32_t first, std::uint32_t count) {
    // A first below start_ wraps to a huge offset, so nothing is counted; the loop also stops at
    // the range's end.
    std::uint64_t offset = std::uint64_t{first} - start_;
    std::uint64_t left = count;
    while (left > 0 && offset < count_) {
        const std::size_t cell = static_cast<std::size_t>(offset / cellItems_);
        // Splits the span at cell edges: with cellItems 64, offset 60 and 10 items, 4 go to cell 0
        // and 6 to cell 1.
        const std::uint64_t inCell = std::min<std::uint64_t>(left, std::uint64_t{cellItems_} - offset % cellItems_);
        cells_[cell].checked += inCell;
        offset += inCell;
        left -= inCell;
    }
}

void FailureShape::addMismatch(const Mismatch& mismatch) {
    const std::uint64_t offset = std::uint64_t{mismatch.item} - start_;
    // Items outside the range are dropped from every counter and from the ranges.
    if (mismatch.item < start_ || offset >= count_) return;
    StripCell& cell = cells_[static_cast<std::size_t>(offset / cellItems_)];
    ++(mismatch.unwritten ? cell.unwritten : cell.wrong);
    if (cell.firstMismatches.size() < kCellMismatches) cell.firstMismatches.push_back(mismatch);
    ++byLocalId_[static_cast<std::size_t>(offset % localSize_)];
    ranges_.add(mismatch.item, mismatch.unwritten ? MismatchKind::unwritten : MismatchKind::wrong);
}

void FailureShape::addGuardWrite(std::uint64_t item, std::uint32_t localId) {
    ++guardWritten_;
    // A shape made without a range (default) has no local ids to count at.
    if (!byLocalId_.empty()) {
        ++byLocalId_[localId % localSize_];
        // Sized on the first guard write to match byLocalId_.
        guardByLocalId_.resize(byLocalId_.size());
        ++guardByLocalId_[localId % localSize_];
    }
    if (item <= 0xFFFFFFFFull) ranges_.add(static_cast<std::uint32_t>(item), MismatchKind::writtenOutside);
}

void shapeGuard(const std::vector<std::uint32_t>& guard, std::uint32_t guardItems,
                const std::vector<std::uint32_t>& launchItems, std::uint32_t sliceStart, std::uint32_t fillPattern,
                FailureShape& shape) {
    std::uint64_t launchStart = sliceStart;
    for (std::size_t launch = 0; launch < launchItems.size(); ++launch) {
        const std::uint64_t launchEnd = launchStart + launchItems[launch];
        for (std::uint32_t g = 0; g < guardItems; ++g) {
            // Guard words are laid out launch after launch, guardItems items each. A guard read
            // back too short stops the walk, and that launch's zone is then never added to
            // guardChecked.
            const std::size_t at = (launch * std::size_t{guardItems} + g) * kItemWords;
            if (at + kItemWords > guard.size()) return;
            if (isUnwritten(guard.data() + at, fillPattern)) continue;
            // Launches start at whole work-groups, so the work-item that wrote a
            // guard item is its position past the launch's start.
            shape.addGuardWrite(launchEnd + g, static_cast<std::uint32_t>((launchItems[launch] + std::uint64_t{g}) %
                                                                          shape.localSize()));
        }
        shape.addGuardChecked(guardItems);
        launchStart = launchEnd;
    }
}

}  // namespace kernelsweep
