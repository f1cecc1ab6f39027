// libFuzzer entry: a small Cache and a range of items from the input, derived
// by deriveItems on every code path the processor runs and by deriveItem one
// at a time; any difference, or a write past the range, stops the run.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "refhash/dataset_item.h"
#include "refhash/derive_items.h"

namespace {

using refhash::DerivePath;

// Up to 40 Items (a prime count, a power of two and 1 all fit), up to 40
// items per range: more than two batches of the widest path.
constexpr std::uint32_t kMaxItems = 40;
constexpr std::uint32_t kMaxCount = 40;
constexpr std::uint32_t kGuardWord = 0x5A5A5A5Au;

// The start is drawn near the places where indices behave differently: 0,
// the item count and its multiples, 2^31 and the end of the 32-bit range.
std::uint32_t drawFirstIndex(FuzzedDataProvider& input, std::uint32_t itemCount, std::uint32_t count) {
    const std::uint32_t last = 0xFFFFFFFFu - (count == 0 ? 0 : count - 1);  // first + count <= 2^32
    const std::uint32_t anchors[] = {0, itemCount, itemCount * 7, 0x80000000u, last};
    const std::uint32_t anchor = anchors[input.ConsumeIntegralInRange<unsigned>(0, 4)];
    const std::uint32_t offset = input.ConsumeIntegralInRange<std::uint32_t>(0, 64);
    if (input.ConsumeBool()) return input.ConsumeIntegralInRange<std::uint32_t>(0, last);
    return anchor > last - offset ? last : anchor + offset;
}

// expected: deriveItem's items of the range, 16 Words each.
void check(DerivePath path, const std::uint8_t* cache, std::uint32_t itemCount, std::uint32_t first,
           std::uint32_t count, const std::vector<std::uint32_t>& expected) {
    std::vector<std::uint32_t> out(16 * std::size_t{count} + 16 * 16, kGuardWord);
    refhash::deriveItems(cache, itemCount, first, count, out.data());
    for (std::uint32_t n = 0; n < count; ++n) {
        if (std::memcmp(&expected[16 * std::size_t{n}], &out[16 * std::size_t{n}], 64) != 0) {
            std::fprintf(stderr, "derive mismatch on path %s: item %u (range %u + %u, %u Items)\n",
                         refhash::derivePathName(path), first + n, first, count, itemCount);
            std::abort();
        }
    }
    for (std::size_t g = 16 * std::size_t{count}; g < out.size(); ++g) {
        if (out[g] != kGuardWord) {
            std::fprintf(stderr, "derive on path %s wrote past the range %u + %u\n", refhash::derivePathName(path),
                         first, count);
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::uint32_t itemCount = input.ConsumeIntegralInRange<std::uint32_t>(1, kMaxItems);
    const std::uint32_t count = input.ConsumeIntegralInRange<std::uint32_t>(0, kMaxCount);
    const std::uint32_t first = drawFirstIndex(input, itemCount, count);
    const std::size_t misalignment = input.ConsumeIntegralInRange<std::size_t>(0, 7);

    // The Cache, allocated to its exact size past the misalignment, from the
    // rest of the input repeated (or zeros if nothing is left).
    const std::vector<std::uint8_t> rest = input.ConsumeRemainingBytes<std::uint8_t>();
    std::vector<std::uint8_t> storage(misalignment + 64 * std::size_t{itemCount});
    for (std::size_t b = 0; b < 64 * std::size_t{itemCount}; ++b)
        storage[misalignment + b] =
            rest.empty() ? 0 : static_cast<std::uint8_t>(rest[b % rest.size()] + b / rest.size());
    const std::uint8_t* cache = storage.data() + misalignment;

    std::vector<std::uint32_t> expected(16 * std::size_t{count});
    for (std::uint32_t n = 0; n < count; ++n)
        refhash::deriveItem(cache, itemCount, first + n, &expected[16 * std::size_t{n}]);
    for (DerivePath path : {DerivePath::Plain, DerivePath::Avx2, DerivePath::Avx512}) {
        if (refhash::setDerivePath(path)) check(path, cache, itemCount, first, count, expected);
    }
    return 0;
}
