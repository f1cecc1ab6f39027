/*
 * Computes the nonce windows inside a range where completeness is checked: each launch's start and
 * end, and both sides of every multiple of 2^32. Windows are gathered as inclusive intervals, so
 * one can end at 2^64 - 1 without its count overflowing, then sorted and merged into NonceSpans.
 * windowsWithin clips them to a span, and windowNonces sums their sizes.
 */
#include "kernelsweep/check/verified_windows.h"

#include <algorithm>

namespace kernelsweep {
namespace {

constexpr std::uint64_t kHighWordStep = std::uint64_t{1} << 32;

// Inclusive bounds, so that a window may end at nonce 2^64 - 1.
struct Interval {
    std::uint64_t first;
    std::uint64_t last;  // inclusive
};

// count nonces from first (stopping at 2^64 - 1), clipped to range.
void addClipped(std::vector<Interval>& out, const NonceSpan& range, std::uint64_t first, std::uint64_t count) {
    if (count == 0) return;
    const std::uint64_t lo = std::max(first, range.first);
    // ~first is the room left up to 2^64 - 1, so the end cannot wrap; first 2^64 - 2 with count 5
    // ends at 2^64 - 1.
    const std::uint64_t hi = std::min(first + std::min(count - 1, ~first), range.last());
    if (lo <= hi) out.push_back({lo, hi});
}

}  // namespace

std::vector<NonceSpan> verifiedWindows(const NonceSpan& range, std::uint64_t launchNonces,
                                       std::uint64_t windowNonces) {
    if (range.count == 0) return {};
    // A launch size of zero makes the whole range one launch.
    if (launchNonces == 0) launchNonces = range.count;
    std::vector<Interval> parts;
    for (std::uint64_t offset = 0; offset < range.count; offset += std::min(launchNonces, range.count - offset)) {
        const std::uint64_t first = range.first + offset;
        const std::uint64_t count = std::min(launchNonces, range.count - offset);
        addClipped(parts, range, first, std::min(windowNonces, count));
        addClipped(parts, range, first + (count - std::min(windowNonces, count)), std::min(windowNonces, count));
        if (range.count - offset <= launchNonces) break;
    }
    // Multiples of 2^32 after the range's first nonce, up to its last.
    const std::uint64_t firstHigh = range.first >> 32;
    const std::uint64_t lastHigh = range.last() >> 32;
    for (std::uint64_t high = firstHigh + 1; high <= lastHigh && high != 0; ++high) {
        const std::uint64_t crossing = high * kHighWordStep;
        // before is capped by the distance back to range.first, and the window then runs
        // windowNonces past the crossing; range.first 2^32 - 10 with windowNonces 100 gives 10
        // before and 110 nonces in all.
        const std::uint64_t before = std::min(windowNonces, crossing - range.first);
        addClipped(parts, range, crossing - before, before + windowNonces);
    }
    std::sort(parts.begin(), parts.end(), [](const Interval& a, const Interval& b) { return a.first < b.first; });
    std::vector<NonceSpan> windows;
    Interval current = parts.front();
    auto flush = [&] { windows.push_back({current.first, current.last - current.first + 1}); };
    for (std::size_t i = 1; i < parts.size(); ++i) {
        // current.last + 1 would wrap to 0 at 2^64 - 1, so that case merges directly; otherwise
        // intervals that overlap or touch merge.
        if (current.last == ~std::uint64_t{0} || parts[i].first <= current.last + 1) {
            current.last = std::max(current.last, parts[i].last);
        } else {
            flush();
            current = parts[i];
        }
    }
    flush();
    return windows;
}

std::vector<NonceSpan> windowsWithin(const std::vector<NonceSpan>& windows, const NonceSpan& span) {
    std::vector<NonceSpan> within;
    if (span.count == 0) return within;
    for (const NonceSpan& window : windows) {
        if (window.count == 0) continue;
        const std::uint64_t lo = std::max(window.first, span.first);
        const std::uint64_t hi = std::min(window.last(), span.last());
        if (lo <= hi) within.push_back({lo, hi - lo + 1});
    }
    return within;
}

std::uint64_t windowNonces(const std::vector<NonceSpan>& windows) {
    std::uint64_t total = 0;
    for (const NonceSpan& window : windows) total += window.count;
    return total;
}

}  // namespace kernelsweep
