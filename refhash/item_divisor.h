#pragma once
// The remainder of a 32-bit value by a fixed 32-bit divisor without a divide
// instruction: Lemire's fast modulo, a multiply by a precomputed 64-bit
// reciprocal and one 64 x 64 -> 128-bit multiply. Exact for every 32-bit
// dividend and every divisor >= 1 (Lemire, Kaser, Kurz 2019, "Faster
// remainder by direct computation").

#include <cstdint>

namespace refhash::detail {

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
inline __attribute__((always_inline)) std::uint32_t remainder(std::uint32_t value, const ItemDivisor& d) {
    const std::uint64_t fraction = d.reciprocal * value;
    return static_cast<std::uint32_t>((static_cast<unsigned __int128>(fraction) * d.divisor) >> 64);
}
#else
inline std::uint32_t remainder(std::uint32_t value, const ItemDivisor& d) {
    return value % d.divisor;
}
#endif

}  // namespace refhash::detail
