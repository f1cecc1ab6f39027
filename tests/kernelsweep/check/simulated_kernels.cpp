/*
 * Simulates on the host what a dataset-deriving kernel with one chosen Fault leaves in its result
 * buffer. simulate walks every work-item of the rounded-up global size and lets the fault choose
 * the dataset index and result slot of each. It takes the item from the right or wrong source and
 * stores it into a buffer pre-filled with kFill, followed by one work-group of guard. Finally it
 * splits the buffer into the count items read back and the guard after them, beside the expected
 * items from the right source.
 */
#include "simulated_kernels.h"

namespace kernelsweep::testing {
namespace {

// Each step, an xor with a right shift or a multiply by an odd constant, is invertible on 32 bits,
// so distinct inputs always give distinct outputs.
std::uint32_t mix(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

}  // namespace

// index * 16 wraps modulo 2^32 from index 2^28 on. For example, indices 0 and 2^28 both give 0, so
// the term in index >> 28 (0 for one, 1 for the other) keeps their words apart.
void syntheticItem(std::uint32_t index, std::uint32_t* out) {
    for (std::uint32_t w = 0; w < 16; ++w)
        out[w] = mix(index * 16u + w + 0x9E3779B9u * (index >> 28));
}

// The constant XORed in is nonzero, and mix is one-to-one, so every word differs from the right
// item's word.
void wrongItem(std::uint32_t index, std::uint32_t* out) {
    syntheticItem(index, out);
    for (std::uint32_t w = 0; w < 16; ++w)
        out[w] = mix(out[w] ^ 0x5BD1E995u);
}

SimulatedLaunch simulate(Fault fault, std::uint32_t start, std::uint32_t count, std::uint32_t local,
                         std::uint32_t cacheItems, const ItemSource& right, const ItemSource& wrong) {
    SimulatedLaunch launch;
    launch.guardItems = local;
    // The buffer holds count items plus a guard of one work-group, so a store up to local items
    // past count is kept and can be seen in guard.
    const std::uint64_t bufferItems = std::uint64_t{count} + launch.guardItems;
    std::vector<std::uint32_t> buffer(bufferItems * 16, kFill);
    // Rounded up to a multiple of local. For example, count 100 with local 64 gives global 128 in
    // 2 groups.
    const std::uint64_t global = (std::uint64_t{count} + local - 1) / local * local;
    const std::uint64_t groups = global / local;

    for (std::uint64_t gid = 0; gid < global; ++gid) {
        const std::uint64_t lid = gid % local;
        // With 3 groups, groups / 2 is 1, so only group 0 runs. Group ids only grow with gid, so
        // break ends the launch.
        if (fault == Fault::crashedHalfway && gid / local >= groups / 2) break;
        const bool writesPastCount = fault == Fault::noBoundsCheck ||
                                     (fault == Fault::boundsOffByOne && gid == count) ||
                                     fault == Fault::groupSizeAs64;  // its bounds check is on its own index
        // Work-items at or past count skip unless the fault stores past count. boundsOffByOne lets
        // only gid == count through.
        if (!writesPastCount && gid >= count) continue;
        std::uint64_t index = start + gid;
        std::uint64_t slot = gid;
        switch (fault) {
            case Fault::localIdRepeats:
                index = start + lid;
                break;
            case Fault::localIdOverwrites:
                index = start + lid;
                slot = lid;
                break;
            case Fault::startIgnored:
                index = gid;
                break;
            case Fault::startTwice:
                index = 2ull * start + gid;
                break;
            case Fault::storedAtStartPlusI:
                slot = start + gid;
                break;
            case Fault::offset16Bits:
                slot = ((gid * 16) & 0xFFFF) / 16;
                break;
            case Fault::byteOffset16Bits:
                slot = ((gid * 64) & 0xFFFF) / 64;
                break;
            case Fault::launchIndex16Bits:
                index = start + (gid & 0xFFFF);
                slot = gid & 0xFFFF;
                break;
            case Fault::groupSizeAs64:
                // This ignores the real local size. With local 32, group 1's lid 0 writes slot 64,
                // and slots 32 to 63 keep kFill.
                slot = gid / local * 64 + lid;
                index = start + slot;
                if (slot >= count) continue;
                break;
            case Fault::endOfRange:
                // itemsToDerive is compared with start + gid, the dataset index, rather than with
                // gid. With start 10 and count 100, only gids 0 to 89 store.
                if (start + gid >= count) continue;
                break;
            default:
                break;
        }
        std::uint32_t item[16];
        // The thresholds are tested on the full 64-bit index, before it is cut to 32 bits for the
        // item source.
        const bool wrongOne = fault == Fault::allItemsWrong || (fault == Fault::seedNotModulo && index >= cacheItems) ||
                           (fault == Fault::index24Bits && index >= (1u << 24));
        if (wrongOne)
            wrong(static_cast<std::uint32_t>(index), item);
        else
            right(static_cast<std::uint32_t>(index), item);
        // Work-items 3, 100, 197 and so on, each get bit 16 of Word 5 flipped.
        if (fault == Fault::flippedWord && gid % 97 == 3) item[5] ^= 0x00010000u;
        // Stores past the buffer's end are lost, as on a device that does not fault.
        if (slot >= bufferItems) continue;
        for (int w = 0; w < 16; ++w)
            buffer[slot * 16 + w] = fault == Fault::accumulatedXor ? buffer[slot * 16 + w] ^ item[w] : item[w];
    }

    // expected always comes from right, whatever the fault, so a wrong source shows up as a
    // mismatch.
    launch.expected.resize(std::size_t{count} * 16);
    for (std::uint32_t i = 0; i < count; ++i)
        right(start + i, launch.expected.data() + std::size_t{i} * 16);
    launch.got.assign(buffer.begin(), buffer.begin() + std::size_t{count} * 16);
    launch.guard.assign(buffer.begin() + std::size_t{count} * 16, buffer.end());
    return launch;
}

}  // namespace kernelsweep::testing
