/*
 * Keeps one sorted, disjoint list of ranges per kind in byKind_. add places each item by binary
 * search, then grows, joins or inserts a range within joinDistance_, and calls coarsen once the
 * total passes maxRanges_. coarsen doubles joinDistance_ and rejoins every list until at most half
 * the limit is left. ordered merges the kinds for output.
 */
#include "kernelsweep/check/mismatch_ranges.h"

#include <algorithm>

namespace kernelsweep {

const char* mismatchKindText(MismatchKind kind) {
    switch (kind) {
        case MismatchKind::wrong:
            return "wrong";
        case MismatchKind::unwritten:
            return "unwritten";
        case MismatchKind::writtenOutside:
            return "written outside";
    }
    // Reached only for a value outside the enum.
    return "wrong";
}

const char* mismatchKindKey(MismatchKind kind) {
    return kind == MismatchKind::writtenOutside ? "written_outside" : mismatchKindText(kind);
}

// The limit is at least 2, so half of it is at least 1.
MismatchRanges::MismatchRanges(std::size_t maxRanges) : maxRanges_(std::max<std::size_t>(maxRanges, 2)) {}

void MismatchRanges::add(std::uint32_t item, MismatchKind kind) {
    std::vector<MismatchRange>& ranges = byKind_[static_cast<std::size_t>(kind)];
    // The first range that starts after item; the one before it may hold or touch it.
    auto next = std::upper_bound(ranges.begin(), ranges.end(), item,
                                 [](std::uint32_t value, const MismatchRange& range) { return value < range.first; });
    if (next != ranges.begin()) {
        auto previous = std::prev(next);
        // An item already inside a range only adds to its count; within coarse ranges this is the
        // usual case.
        if (item <= previous->last) {
            ++previous->items;
            return;
        }
        // With joinDistance_ 1 and ranges 10..12 and 14..20, adding 13 extends the first range to
        // 13, then joins the second into 10..20 with the items summed.
        if (std::uint64_t{item} - previous->last <= joinDistance_) {
            previous->last = item;
            ++previous->items;
            if (next != ranges.end() && std::uint64_t{next->first} - item <= joinDistance_) {
                previous->last = next->last;
                previous->items += next->items;
                ranges.erase(next);
            }
            return;
        }
    }
    // Reached when the previous range did not take the item: with next at 10..12, item 9 turns it
    // into 9..12.
    if (next != ranges.end() && std::uint64_t{next->first} - item <= joinDistance_) {
        next->first = item;
        ++next->items;
        return;
    }
    ranges.insert(next, MismatchRange{item, item, kind, 1});
    if (size() > maxRanges_) coarsen();
}

void MismatchRanges::coarsen() {
    // Doubling the distance until half the limit is left keeps the work per
    // added item constant on average.
    while (size() > maxRanges_ / 2) {
        joinDistance_ *= 2;
        for (std::vector<MismatchRange>& ranges : byKind_) {
            std::vector<MismatchRange> joined;
            for (const MismatchRange& range : ranges) {
                // Gaps inside a joined range are not counted, so items can fall below last - first
                // + 1.
                if (!joined.empty() && std::uint64_t{range.first} - joined.back().last <= joinDistance_) {
                    joined.back().last = range.last;
                    joined.back().items += range.items;
                } else {
                    joined.push_back(range);
                }
            }
            ranges = std::move(joined);
        }
    }
}

std::vector<MismatchRange> MismatchRanges::ordered() const {
    std::vector<MismatchRange> all;
    for (const std::vector<MismatchRange>& ranges : byKind_)
        all.insert(all.end(), ranges.begin(), ranges.end());
    std::stable_sort(all.begin(), all.end(), [](const MismatchRange& a, const MismatchRange& b) {
        // Ties on first put the kind with the lower enum value first.
        return a.first != b.first ? a.first < b.first : a.kind < b.kind;
    });
    return all;
}

std::size_t MismatchRanges::size() const {
    std::size_t total = 0;
    for (const std::vector<MismatchRange>& ranges : byKind_)
        total += ranges.size();
    return total;
}

}  // namespace kernelsweep
