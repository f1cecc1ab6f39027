#include "refhash/derive_items.h"

#include <atomic>
#include <initializer_list>

#include "refhash/derive_paths.h"

namespace refhash {

namespace {

bool processorRuns(DerivePath path) {
    switch (path) {
        case DerivePath::Auto:
        case DerivePath::Plain:
            return true;
#ifdef REFHASH_X86_PATHS
        case DerivePath::Avx2:
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
        case DerivePath::Avx512:
            __builtin_cpu_init();
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                   __builtin_cpu_supports("bmi2");
#else
        case DerivePath::Avx2:
        case DerivePath::Avx512:
            return false;
#endif
    }
    return false;
}

DerivePath fastestPath() {
    for (DerivePath path : {DerivePath::Avx512, DerivePath::Avx2}) {
        if (processorRuns(path)) return path;
    }
    return DerivePath::Plain;
}

// The chosen path, fixed at the first use unless a caller forces another.
std::atomic<DerivePath>& chosenPath() {
    static std::atomic<DerivePath> path{fastestPath()};
    return path;
}

}  // namespace

void deriveItems(const std::uint8_t* cacheItems, std::uint32_t itemCount, std::uint32_t firstIndex, std::uint32_t count,
                 std::uint32_t* outItems) {
    switch (chosenPath().load(std::memory_order_relaxed)) {
#ifdef REFHASH_X86_PATHS
        case DerivePath::Avx512:
            detail::deriveItemsAvx512(cacheItems, itemCount, firstIndex, count, outItems);
            return;
        case DerivePath::Avx2:
            detail::deriveItemsAvx2(cacheItems, itemCount, firstIndex, count, outItems);
            return;
#endif
        default:
            detail::deriveItemsPlain(cacheItems, itemCount, firstIndex, count, outItems);
            return;
    }
}

bool derivePathAvailable(DerivePath path) {
    return processorRuns(path);
}

bool setDerivePath(DerivePath path) {
    if (!processorRuns(path)) return false;
    chosenPath().store(path == DerivePath::Auto ? fastestPath() : path, std::memory_order_relaxed);
    return true;
}

DerivePath activeDerivePath() {
    return chosenPath().load(std::memory_order_relaxed);
}

const char* derivePathName(DerivePath path) {
    switch (path) {
        case DerivePath::Auto:
            return "auto";
        case DerivePath::Plain:
            return "plain";
        case DerivePath::Avx2:
            return "avx2";
        case DerivePath::Avx512:
            return "avx512";
    }
    return "unknown";
}

}  // namespace refhash
