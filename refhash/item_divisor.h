#pragma once
// The remainder of a 32-bit value by a fixed 32-bit divisor without a divide
// instruction: Lemire's fast modulo, a multiply by a precomputed 64-bit
// reciprocal and one 64 x 64 -> 128-bit multiply. Exact for every 32-bit
// dividend and every divisor >= 1 (Lemire, Kaser, Kurz 2019, "Faster
// remainder by direct computation").
//
// The functions have internal linkage (an unnamed namespace in this header):
// files compiled for AVX2 or AVX-512 include them too, and an out-of-line copy
// from such a file must never be shared with code that runs on any host.

#include <cstdint>

namespace refhash::detail {
namespace {

struct ItemDivisor {
    std::uint64_t reciprocal;  // ceil(2^64 / divisor), which wraps to 0 for divisor 1
    std::uint32_t divisor;
};

// The reciprocal of divisor (>= 1).
inline ItemDivisor makeItemDivisor(std::uint32_t divisor) {
    return ItemDivisor{~std::uint64_t{0} / divisor + 1, divisor};
}

// value % d.divisor.
#if defined(__SIZEOF_INT128__)
inline std::uint32_t remainder(std::uint32_t value, const ItemDivisor& d) {
    const std::uint64_t fraction = d.reciprocal * value;
    return static_cast<std::uint32_t>((static_cast<unsigned __int128>(fraction) * d.divisor) >> 64);
}
#else
inline std::uint32_t remainder(std::uint32_t value, const ItemDivisor& d) {
    return value % d.divisor;
}
#endif

}  // namespace
}  // namespace refhash::detail
