#include "kernelsweep/check/run_hints.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "kernelsweep/check/item_check.h"

namespace kernelsweep {
namespace {

constexpr std::size_t kShiftSamples = 16;  // items a shift is verified on

std::string hexWord(std::uint32_t word) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", word);
    return text;
}

bool sameItem(const std::uint32_t* a, const std::uint32_t* b) {
    return std::memcmp(a, b, kItemWords * sizeof(std::uint32_t)) == 0;
}

// The read-back sorted into matching, unwritten and written-but-wrong items.
struct Shape {
    const ReadBack& rb;
    std::uint64_t matching = 0;
    std::uint64_t unwritten = 0;
    std::vector<std::uint32_t> writtenWrong;  // positions in the range

    explicit Shape(const ReadBack& readBack) : rb(readBack) {
        for (std::uint32_t j = 0; j < rb.count; ++j) {
            if (matches(j))
                ++matching;
            else if (isUnwritten(got(j), rb.fillPattern))
                ++unwritten;
            else
                writtenWrong.push_back(j);
        }
    }

    const std::uint32_t* got(std::uint64_t j) const { return rb.got + j * kItemWords; }
    const std::uint32_t* expected(std::uint64_t j) const { return rb.expected + j * kItemWords; }
    bool matches(std::uint64_t j) const { return sameItem(got(j), expected(j)); }
    bool unwrittenAt(std::uint64_t j) const { return !matches(j) && isUnwritten(got(j), rb.fillPattern); }

    // The period (4096 or 1024) from which every item is missing or lands on
    // the first ones, as a result offset kept in 16 bits leaves them (Words
    // wrap at item 4096, bytes at item 1024); 0 if none. Two rules ask it, so
    // it is found once.
    std::uint32_t wrapPeriod() const;

  private:
    mutable std::optional<std::uint32_t> wrapPeriod_;
};

// Whether every written item is the host's item `shift` places away (dataset
// item start + j + shift at position j), checked on items spread over the range.
bool followsShift(const Shape& shape, std::int64_t shift, const ItemDeriver& derive) {
    if (shift == 0 || shape.writtenWrong.empty() || shape.matching != 0) return false;
    const std::size_t total = shape.writtenWrong.size();
    const std::size_t samples = std::min(total, kShiftSamples);
    std::uint32_t derived[kItemWords];
    for (std::size_t s = 0; s < samples; ++s) {
        const std::uint32_t j = shape.writtenWrong[s * total / samples];
        const std::int64_t target = std::int64_t{shape.rb.start} + j + shift;
        if (target < 0 || target > 0xFFFFFFFFll) return false;
        const std::int64_t inRange = target - shape.rb.start;
        const std::uint32_t* want;
        if (inRange >= 0 && inRange < shape.rb.count) {
            want = shape.expected(static_cast<std::uint64_t>(inRange));
        } else {
            derive(static_cast<std::uint32_t>(target), derived);
            want = derived;
        }
        if (!sameItem(shape.got(j), want)) return false;
    }
    return true;
}

// A shift found by looking the first written item up among the host's items of the range.
std::int64_t shiftWithinRange(const Shape& shape) {
    if (shape.writtenWrong.empty()) return 0;
    const std::uint32_t j = shape.writtenWrong.front();
    for (std::uint32_t k = 0; k < shape.rb.count; ++k)
        if (sameItem(shape.got(j), shape.expected(k))) return std::int64_t{k} - j;
    return 0;
}

// Items from `period` on all differ, and each item below it either matches or
// holds an item a multiple of `period` later.
bool looksWrapped(const Shape& shape, std::uint32_t period) {
    const ReadBack& rb = shape.rb;
    if (rb.count <= period || shape.matching > period) return false;
    for (std::uint32_t j = period; j < rb.count; ++j)
        if (shape.matches(j)) return false;
    for (std::uint32_t j = 0; j < period; ++j) {
        if (shape.matches(j)) continue;
        bool landed = false;
        for (std::uint64_t k = j + std::uint64_t{period}; k < rb.count && !landed; k += period)
            landed = sameItem(shape.got(j), shape.expected(k));
        if (!landed) return false;
    }
    return true;
}

std::uint32_t Shape::wrapPeriod() const {
    if (!wrapPeriod_) {
        wrapPeriod_ = 0;
        // The longer period first: where no item of the range is right, a wrap
        // at 4096 also fits 1024 (an item a multiple of 4096 later is one a
        // multiple of 1024 later), whereas a wrap at 1024 leaves items 1024 to
        // 4095 unwritten, which 4096 does not fit.
        for (const std::uint32_t period : {4096u, 1024u})
            if (looksWrapped(*this, period)) {
                wrapPeriod_ = period;
                break;
            }
    }
    return *wrapPeriod_;
}

// No item of the range written: the kernel stores nothing where it should,
// or (past start 0) something another run must tell.
std::optional<Hint> nothingWrittenHint(const Shape& shape, const ItemDeriver&) {
    if (shape.unwritten != shape.rb.count) return std::nullopt;
    if (shape.rb.start == 0)
        return Hint{HintKind::nothingWritten,
                    "no item was written: does the kernel store its items in result, its second argument?"};
    return Hint{HintKind::unwrittenPastStart, "no item of the range was written"};
}

// Every item startIndex places early: stored at result[startIndex + i] (the
// head of the range left unwritten), or startIndex not added at all.
std::optional<Hint> startLeftOutHint(const Shape& shape, const ItemDeriver& derive) {
    const ReadBack& rb = shape.rb;
    const std::int64_t start = rb.start;
    if (start == 0 || !followsShift(shape, -start, derive)) return std::nullopt;
    bool headUnwritten = true;
    for (std::uint32_t j = 0; j < std::min<std::int64_t>(start, rb.count) && headUnwritten; ++j)
        headUnwritten = shape.unwrittenAt(j);
    if (headUnwritten)
        return Hint{HintKind::offsetByStart,
                    "the first " + std::to_string(start) +
                        " items unwritten, the rest shifted by as many: items stored at result[startIndex + i] "
                        "instead of result[i]?"};
    return Hint{HintKind::startIgnored, "each item is dataset item i instead of startIndex + i: startIndex ignored?"};
}

// Every item startIndex places late: startIndex added twice.
std::optional<Hint> startTwiceHint(const Shape& shape, const ItemDeriver& derive) {
    const std::int64_t start = shape.rb.start;
    if (start == 0 || !followsShift(shape, start, derive)) return std::nullopt;
    return Hint{HintKind::startTwice,
                "each item is dataset item 2 * startIndex + i instead of startIndex + i: startIndex added twice?"};
}

// Every item the host's item a constant number of places away.
std::optional<Hint> shiftedHint(const Shape& shape, const ItemDeriver& derive) {
    // Work-items racing to wrapped places can leave every written item one
    // multiple of the period later: that is the wrap's evidence, not a shift.
    if (shape.wrapPeriod() != 0) return std::nullopt;
    const std::int64_t shift = shiftWithinRange(shape);
    if (!followsShift(shape, shift, derive)) return std::nullopt;
    return Hint{HintKind::shifted, "each item is the host's item " + std::to_string(shift < 0 ? -shift : shift) +
                                       (shift < 0 ? " places earlier" : " places later") +
                                       ": item index off by a constant, startIndex misused?"};
}

// The first count - start items match and the last start are unwritten: a
// kernel that stops at dataset index itemsToDerive.
std::optional<Hint> endOfRangeHint(const Shape& shape, const ItemDeriver&) {
    const ReadBack& rb = shape.rb;
    if (rb.start == 0 || rb.start >= rb.count) return std::nullopt;
    const std::uint32_t derived = rb.count - rb.start;
    for (std::uint32_t j = 0; j < rb.count; ++j)
        if (j < derived ? !shape.matches(j) : !shape.unwrittenAt(j)) return std::nullopt;
    return Hint{HintKind::endOfRange, "the last " + std::to_string(rb.start) +
                                          " items (as many as startIndex) are unwritten, the others match: "
                                          "itemsToDerive read as the end of the range instead of a count?"};
}

// Every Word of every item is the host's Word combined with the fill pattern.
bool looksAccumulated(const Shape& shape, bool byXor) {
    const ReadBack& rb = shape.rb;
    if (shape.matching != 0) return false;
    for (std::uint32_t j = 0; j < rb.count; ++j) {
        const std::uint32_t* got = shape.got(j);
        const std::uint32_t* want = shape.expected(j);
        for (std::size_t w = 0; w < kItemWords; ++w) {
            const std::uint32_t combined = byXor ? want[w] ^ rb.fillPattern : want[w] + rb.fillPattern;
            if (got[w] != combined) return false;
        }
    }
    return true;
}

// The result combined with what the buffer held (^= or +=) instead of stored.
std::optional<Hint> accumulatedHint(const Shape& shape, const ItemDeriver&) {
    const bool byXor = looksAccumulated(shape, true);
    if (!byXor && !looksAccumulated(shape, false)) return std::nullopt;
    return Hint{HintKind::accumulated, std::string("every Word is the host's Word ") + (byXor ? "XOR" : "plus") +
                                           " the fill pattern " + hexWord(shape.rb.fillPattern) +
                                           " the buffer held: the result accumulated into (" + (byXor ? "^=" : "+=") +
                                           ") instead of stored?"};
}

// In every launch, the items from launch index 65536 on differ and those below match.
std::optional<Hint> launchIndex16BitsHint(const Shape& shape, const ItemDeriver&) {
    constexpr std::uint32_t kWrap = 1u << 16;
    const ReadBack& rb = shape.rb;
    const std::uint32_t perLaunch = rb.itemsPerLaunch == 0 ? rb.count : rb.itemsPerLaunch;
    bool anyPast = false;
    for (std::uint32_t j = 0; j < rb.count; ++j) {
        const bool past = j % perLaunch >= kWrap;
        anyPast = anyPast || past;
        if (shape.matches(j) == past) return std::nullopt;
    }
    if (!anyPast) return std::nullopt;
    return Hint{HintKind::launchIndex16Bits,
                "the items from launch index 65536 on differ, those before match: the work-item's index kept in 16 "
                "bits?"};
}

// One launch whose work-groups of localSize cover only `assumed` items each:
// items from (groups - 1) * assumed + localSize on unwritten, the rest right.
// The size assumed, or 0.
std::uint32_t assumedGroupSize(const Shape& shape) {
    const ReadBack& rb = shape.rb;
    if (rb.itemsPerLaunch != 0 || rb.localSize == 0) return 0;
    const std::uint64_t groups = (std::uint64_t{rb.count} + rb.localSize - 1) / rb.localSize;
    for (std::uint32_t assumed : {16u, 32u, 64u, 128u, 256u}) {
        if (assumed >= rb.localSize) break;
        const std::uint64_t covered = (groups - 1) * assumed + rb.localSize;
        if (covered >= rb.count) continue;
        bool fits = true;
        for (std::uint32_t j = 0; j < rb.count && fits; ++j)
            fits = j < covered ? shape.matches(j) : shape.unwrittenAt(j);
        if (fits) return assumed;
    }
    return 0;
}

std::optional<Hint> groupSizeAssumedHint(const Shape& shape, const ItemDeriver&) {
    const std::uint32_t assumed = assumedGroupSize(shape);
    if (assumed == 0) return std::nullopt;
    return Hint{HintKind::groupSizeAssumed, "items are right up to where work-groups " + std::to_string(assumed) +
                                                " items apart would reach and unwritten after it, at local size " +
                                                std::to_string(shape.rb.localSize) + ": work-group size taken as " +
                                                std::to_string(assumed) + " instead of get_local_size(0)?"};
}

// The range crosses 2^24, every item below it matches, and at least half of
// those at or past it differ.
std::optional<Hint> arithmetic24BitsHint(const Shape& shape, const ItemDeriver&) {
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 24;
    const ReadBack& rb = shape.rb;
    const std::uint64_t end = std::uint64_t{rb.start} + rb.count;
    if (rb.start >= kLimit || end <= kLimit) return std::nullopt;
    const auto firstPast = static_cast<std::uint32_t>(kLimit - rb.start);
    std::uint32_t differing = 0;
    const std::uint32_t past = rb.count - firstPast;
    for (std::uint32_t j = 0; j < rb.count; ++j) {
        if (j < firstPast && !shape.matches(j)) return std::nullopt;
        if (j >= firstPast && !shape.matches(j)) ++differing;
    }
    if (differing == 0 || 2 * differing < past) return std::nullopt;
    return Hint{HintKind::arithmetic24Bits,
                "every item below 2^24 matches and " + std::to_string(differing) + " of the " + std::to_string(past) +
                    " from 2^24 on differ: an index or parent selector computed in 24 bits (mul24, mad24, float)?"};
}

std::optional<Hint> offset16BitsHint(const Shape& shape, const ItemDeriver&) {
    const std::uint32_t period = shape.wrapPeriod();
    if (period == 0) return std::nullopt;
    return Hint{HintKind::offset16Bits, "items from " + std::to_string(period) +
                                            " on are missing or land on the first ones: result offset kept in 16 "
                                            "bits?"};
}

// The first work-group matches and no later item does; repeats gets the later
// items that hold the first group's item of their local id, and the rest are unwritten.
bool firstGroupAloneMatches(const Shape& shape, std::uint64_t& repeats) {
    const ReadBack& rb = shape.rb;
    const std::uint32_t local = rb.localSize;
    repeats = 0;
    if (local == 0 || rb.count <= local || rb.itemsPerLaunch != 0) return false;
    for (std::uint32_t j = 0; j < local; ++j)
        if (!shape.matches(j)) return false;
    // Later items never match: a kernel that merely stopped early leaves some that do.
    for (std::uint32_t j = local; j < rb.count; ++j) {
        if (shape.matches(j)) return false;
        if (shape.unwrittenAt(j)) continue;
        if (!sameItem(shape.got(j), shape.expected(j % local))) return false;
        ++repeats;
    }
    return true;
}

// Only the first work-group's items right. Later work-groups that hold the
// first group's items in their own places point at an item index from
// get_local_id; unwritten later groups are no evidence of it (a group that
// skipped its items leaves the same), so a whole group's worth of repeats is
// asked for. Later groups all unwritten fit two causes, both named.
std::optional<Hint> firstGroupHint(const Shape& shape, const ItemDeriver&) {
    std::uint64_t repeats = 0;
    if (!firstGroupAloneMatches(shape, repeats)) return std::nullopt;
    if (repeats >= std::min(shape.rb.localSize, shape.rb.count - shape.rb.localSize))
        return Hint{HintKind::localIdIndex,
                    "the first work-group matches and later ones repeat its items: item index taken from "
                    "get_local_id instead of get_global_id?"};
    if (repeats == 0)
        return Hint{HintKind::firstGroupOnly,
                    "only the first work-group's items were written: do later work-groups skip their items (a local "
                    "variable read before it is set; local memory is not zeroed on a GPU) or store them over the "
                    "first group's (a result offset from get_local_id)?"};
    return std::nullopt;
}

// Only the items at or past the Cache's Item count differ.
std::optional<Hint> seedNotModuloHint(const Shape& shape, const ItemDeriver&) {
    const ReadBack& rb = shape.rb;
    const std::uint64_t end = std::uint64_t{rb.start} + rb.count;
    if (rb.start >= rb.cacheItems || end <= rb.cacheItems) return std::nullopt;
    const std::uint32_t firstPast = rb.cacheItems - rb.start;
    for (std::uint32_t j = 0; j < rb.count; ++j)
        if (shape.matches(j) != (j < firstPast)) return std::nullopt;
    return Hint{HintKind::seedNotModulo, "only the items from " + std::to_string(rb.cacheItems) +
                                             " (the Cache's Item count) on differ: seed Item not taken modulo "
                                             "itemCount?"};
}

// A rule: the hint whose shape the read-back's wrong items have, or none.
using WrongItemsRule = std::optional<Hint> (*)(const Shape&, const ItemDeriver&);

// The shapes of wrong items, most specific first: the first rule that fits
// names the mistake, and no other is asked.
constexpr WrongItemsRule kWrongItemsRules[] = {
    nothingWrittenHint,     // nothing of the range written
    startLeftOutHint,       // shifted by -startIndex
    startTwiceHint,         // shifted by +startIndex
    shiftedHint,            // shifted by another constant (not a wrapped offset's race)
    accumulatedHint,        // combined with the fill pattern
    endOfRangeHint,         // the last startIndex items unwritten
    launchIndex16BitsHint,  // wrong from launch index 65536 on
    groupSizeAssumedHint,   // unwritten past where smaller work-groups reach
    arithmetic24BitsHint,   // wrong from dataset item 2^24 on
    offset16BitsHint,       // missing or wrapped from 1024 or 4096 on
    firstGroupHint,         // only the first work-group right
    seedNotModuloHint,      // wrong from the Cache's Item count on
};

// Written guard items, each holding the item that follows the range there.
bool guardHoldsFollowingItems(const ReadBack& rb, const ItemDeriver& derive) {
    if (rb.guard == nullptr) return false;
    bool anyWritten = false;
    std::uint32_t derived[kItemWords];
    for (std::uint32_t k = 0; k < rb.guardItems; ++k) {
        const std::uint32_t* item = rb.guard + std::size_t{k} * kItemWords;
        if (isUnwritten(item, rb.fillPattern)) continue;
        const std::uint64_t index = std::uint64_t{rb.start} + rb.count + k;
        if (index > 0xFFFFFFFFull) return false;
        derive(static_cast<std::uint32_t>(index), derived);
        if (!sameItem(item, derived)) return false;
        anyWritten = true;
    }
    return anyWritten;
}

// Spare work-items past itemsToDerive wrote the items that follow the range:
// one wrote (of several spare ones, an off-by-one bound), or more did.
std::optional<Hint> guardHint(const ReadBack& rb, const ItemDeriver& derive) {
    if (!guardHoldsFollowingItems(rb, derive)) return std::nullopt;
    const std::uint32_t lastLaunch = rb.itemsPerLaunch == 0 || rb.count % rb.itemsPerLaunch == 0
                                         ? (rb.itemsPerLaunch == 0 ? rb.count : rb.itemsPerLaunch)
                                         : rb.count % rb.itemsPerLaunch;
    const std::uint32_t spare = rb.localSize == 0 ? 0 : (rb.localSize - lastLaunch % rb.localSize) % rb.localSize;
    std::uint32_t written = 0;
    for (std::uint32_t k = 0; k < rb.guardItems; ++k)
        if (!isUnwritten(rb.guard + std::size_t{k} * kItemWords, rb.fillPattern)) ++written;
    const bool nextItemOnly = written == 1 && !isUnwritten(rb.guard, rb.fillPattern);
    if (nextItemOnly && spare >= 2)
        return Hint{HintKind::boundsOffByOne,
                    "exactly one of the " + std::to_string(spare) +
                        " spare work-items wrote, the item right after the range: bounds check off by one "
                        "(i > itemsToDerive instead of i >= itemsToDerive)?"};
    if (nextItemOnly && spare == 1)
        return Hint{HintKind::noBoundsCheck,
                    "the one spare work-item wrote the item after the range: bounds check against itemsToDerive "
                    "missing or off by one?"};
    return Hint{HintKind::noBoundsCheck,
                "work-items past the items asked for wrote the items that follow: no bounds check against "
                "itemsToDerive?"};
}

}  // namespace

std::optional<Misplacement> findMisplacedItem(const ReadBack& rb, const ItemDeriver& derive) {
    if (rb.count == 0) return std::nullopt;
    const Shape shape(rb);
    if (shape.writtenWrong.empty()) return std::nullopt;
    const std::uint32_t j = shape.writtenWrong.front();
    const std::uint32_t item = rb.start + j;
    for (std::uint32_t k = 0; k < rb.count; ++k)
        if (sameItem(shape.got(j), shape.expected(k))) return Misplacement{item, rb.start + k};
    // Outside the range: the places a shift by startIndex or by a work-group would reach.
    std::uint32_t derived[kItemWords];
    for (const std::int64_t shift :
         {-std::int64_t{rb.start}, std::int64_t{rb.start}, -std::int64_t{rb.localSize}, std::int64_t{rb.localSize}}) {
        const std::int64_t from = std::int64_t{item} + shift;
        const bool inRange = from >= rb.start && from < std::int64_t{rb.start} + rb.count;
        if (shift == 0 || inRange || from < 0 || from > 0xFFFFFFFFll) continue;
        derive(static_cast<std::uint32_t>(from), derived);
        if (sameItem(shape.got(j), derived)) return Misplacement{item, static_cast<std::uint32_t>(from)};
    }
    return std::nullopt;
}

std::vector<Hint> findRunHints(const ReadBack& rb, const ItemDeriver& derive) {
    std::vector<Hint> hints;
    if (rb.count == 0) return hints;
    const Shape shape(rb);
    if (shape.matching < rb.count) {
        for (const WrongItemsRule rule : kWrongItemsRules)
            if (std::optional<Hint> hint = rule(shape, derive)) {
                hints.push_back(std::move(*hint));
                break;
            }
    }
    if (std::optional<Hint> hint = guardHint(rb, derive)) hints.push_back(std::move(*hint));
    return hints;
}

}  // namespace kernelsweep
