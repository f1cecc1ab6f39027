#pragma once
// A run's failing items as ranges of consecutive dataset items, each of one
// kind. The list is bounded: when it would grow past its limit, neighbouring
// ranges of the same kind are joined across ever wider gaps, so that a run
// with millions of scattered failures still costs a few kilobytes; the join
// distance then says how coarse the ranges are.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kernelsweep {

enum class MismatchKind {
    wrong,           // written, but not the host's item
    unwritten,       // still the fill pattern
    writtenOutside,  // a guard-zone item after a launch's items, changed
};
constexpr std::size_t kMismatchKinds = 3;

// "wrong", "unwritten", "written outside".
const char* mismatchKindText(MismatchKind kind);
// "wrong", "unwritten", "written_outside": the JSON's spelling.
const char* mismatchKindKey(MismatchKind kind);

struct MismatchRange {
    std::uint32_t first = 0;  // dataset index of the first failing item
    std::uint32_t last = 0;   // and of the last (inclusive)
    MismatchKind kind = MismatchKind::wrong;
    std::uint64_t items = 0;  // failing items inside; below last - first + 1 only once coarsened
};

constexpr std::size_t kMaxMismatchRanges = 256;

class MismatchRanges {
  public:
    explicit MismatchRanges(std::size_t maxRanges = kMaxMismatchRanges);

    // Records one failing item. Items may come in any order; each is added once.
    void add(std::uint32_t item, MismatchKind kind);

    // Every range, ordered by first item (kinds interleaved; coarse ranges of
    // different kinds may overlap).
    std::vector<MismatchRange> ordered() const;

    std::size_t size() const;

    // Ranges whose gap is at most this many items are one range: 1 joins
    // consecutive items only; more means the list was coarsened.
    std::uint64_t joinDistance() const { return joinDistance_; }
    bool coarsened() const { return joinDistance_ > 1; }

  private:
    void coarsen();

    std::size_t maxRanges_;
    std::uint64_t joinDistance_ = 1;
    std::array<std::vector<MismatchRange>, kMismatchKinds> byKind_;  // each sorted by first, disjoint
};

}  // namespace kernelsweep
