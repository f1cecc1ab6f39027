#pragma once
// Derivation of a whole range of dataset items at once. The items are exactly
// deriveItem's; several items are derived side by side so that their parent
// chains, each bound by the latency of one Cache load after another, overlap.
// The code path (how many items side by side, how the two digests are made) is
// chosen once, at the first call, from what the processor offers; it can be
// forced for tests and benchmarks.

#include <cstdint>

namespace refhash {

enum class DerivePath {
    Auto,    // the fastest path this processor runs
    Plain,   // any x86-64 (or other) host: 8 items side by side, digests one by one
    Avx2,    // AVX2 and BMI2: 8 items side by side, digests of 4 items at once
    Avx512,  // AVX-512 (F, VL) and BMI2: 16 items side by side, digests of 8 items at once
};

// Items firstIndex .. firstIndex + count - 1 of the Cache cacheItems (itemCount
// >= 1 Items of 64 bytes, any alignment); item firstIndex + n goes to
// outItems[16 * n .. 16 * n + 15]. The caller keeps firstIndex + count <= 2^32.
// outItems must not overlap the Cache. Safe to call from several threads at once.
// A Cache whose first Item is 64-byte aligned is read one cache line per
// parent instead of two: about a fifth faster on the 790 KB test Cache.
void deriveItems(const std::uint8_t* cacheItems, std::uint32_t itemCount, std::uint32_t firstIndex, std::uint32_t count,
                 std::uint32_t* outItems);

// Whether this processor (and its operating system) runs the path. Auto and Plain always.
bool derivePathAvailable(DerivePath path);

// Makes deriveItems take the path from now on (Auto: the fastest available).
// Returns false, and changes nothing, when the path is not available.
bool setDerivePath(DerivePath path);

// The path deriveItems takes now; never Auto.
DerivePath activeDerivePath();

// "auto", "plain", "avx2", "avx512".
const char* derivePathName(DerivePath path);

}  // namespace refhash
