#pragma once
// The dataset as the search reads it: pages of 128 bytes, page p being items
// 2p and 2p + 1 (32 little-endian Words). A SearchDataset is a view: either
// over items that the caller holds, or over synthetic content made on demand
// from the page index, for datasets larger than any host would hold or derive.
//
// The synthetic content, exactly (a device fills its buffer with the same
// Words, so write it the same way in OpenCL C):
//
//   Word w (0..31) of page p (0 <= p < 2^32), all arithmetic modulo 2^64:
//     x = p * 16 + w / 2 + 1
//     z = x * 0x9E3779B97F4A7C15
//     z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9
//     z = (z ^ (z >> 27)) * 0x94D049BB133111EB
//     z = z ^ (z >> 31)
//     Word w = low 32 bits of z for even w, high 32 bits for odd w.
//
// That is SplitMix64's output function at counter x: every page and every
// pair of Words of it gets its own counter, so any page is made without the
// ones before it, and neighbouring pages share no pattern that a wrong page
// index could hide behind.

#include <cstdint>

namespace refhash {

constexpr std::uint32_t kPageWords = 32;
constexpr std::uint32_t kPageBytes = kPageWords * 4;
constexpr std::uint32_t kItemsPerPage = 2;

// The synthetic Words of page `page` into out[0..31].
void syntheticPage(std::uint32_t page, std::uint32_t* out);

// Pages firstPage .. firstPage + count - 1 into out (32 Words each, page
// firstPage + n at out[32 n]), on `threads` threads (0: one per processor),
// for a host that fills a buffer to hand on. The pages may run past 2^32 - 1
// only in the sense that the caller keeps firstPage + count <= 2^32.
void fillSyntheticPages(std::uint32_t firstPage, std::uint32_t count, std::uint32_t* out, unsigned threads = 0);

class SearchDataset {
  public:
    // A view of itemCount items (even, at least 2, at most 2 * (2^32 - 1)) of
    // 16 Words at items, which the caller keeps alive and unchanged while the
    // view is used. Any alignment of 4 bytes; 64 bytes reads one cache line
    // per item.
    static SearchDataset ofItems(const std::uint32_t* items, std::uint64_t itemCount);

    // A view of `pages` (at least 1) pages of synthetic content.
    static SearchDataset synthetic(std::uint32_t pages);

    std::uint32_t pages() const { return pages_; }
    std::uint64_t items() const { return std::uint64_t{pages_} * kItemsPerPage; }
    std::uint64_t bytes() const { return std::uint64_t{pages_} * kPageBytes; }
    bool isSynthetic() const { return held_ == nullptr; }

    // The held items (the view's start), or null for a synthetic dataset.
    const std::uint32_t* heldItems() const { return held_; }

    // The 32 Words of page `page` (< pages()): a pointer into the held items,
    // or scratch (32 Words) filled with the synthetic page.
    const std::uint32_t* page(std::uint32_t page, std::uint32_t* scratch) const {
        if (held_ != nullptr) return held_ + std::uint64_t{page} * kPageWords;
        syntheticPage(page, scratch);
        return scratch;
    }

  private:
    SearchDataset(const std::uint32_t* held, std::uint32_t pages) : held_(held), pages_(pages) {}

    const std::uint32_t* held_;
    std::uint32_t pages_;
};

}  // namespace refhash
