#include "refhash/keccak_sponge.h"

#include <cstring>

#include "refhash/keccak_permutation.h"
#include "refhash/little_endian.h"

namespace refhash {

using detail::loadLe64;

namespace {

unsigned char* pendingBytes(KeccakSponge& sponge) {
    return reinterpret_cast<unsigned char*>(sponge.pending);
}

bool isFinished(const KeccakSponge& sponge) {
    return (sponge.fillCount & kSpongeFinished) != 0;
}

std::uint32_t digestBytes(const KeccakSponge& sponge) {
    return 100u - sponge.rateBytes / 2u;
}

}  // namespace

void spongeInit(KeccakSponge& sponge, std::uint32_t digestBits) {
    std::memset(&sponge, 0, sizeof sponge);
    sponge.rateBytes = (1600u - 2u * digestBits) / 8u;
}

void absorbBlock(std::uint64_t* lanes, const void* block, std::uint64_t rateBytes) {
    const unsigned char* bytes = static_cast<const unsigned char*>(block);
    // The rates are 72, 104, 136 and 144 bytes; each threshold adds the lanes
    // that only the larger rates cover.
    for (unsigned i = 0; i < 9; ++i)
        lanes[i] ^= loadLe64(bytes + 8 * i);
    if (rateBytes > 72) {
        for (unsigned i = 9; i < 13; ++i)
            lanes[i] ^= loadLe64(bytes + 8 * i);
    }
    if (rateBytes > 104) {
        for (unsigned i = 13; i < 17; ++i)
            lanes[i] ^= loadLe64(bytes + 8 * i);
    }
    if (rateBytes > 136) {
        lanes[17] ^= loadLe64(bytes + 8 * 17);
    }
    keccakPermute(lanes);
}

void spongeAbsorb(KeccakSponge& sponge, const void* data, std::uint64_t length) {
    if (isFinished(sponge)) return;

    const unsigned char* in = static_cast<const unsigned char*>(data);
    const std::uint64_t rate = sponge.rateBytes;
    const std::uint32_t old = sponge.fillCount;
    sponge.fillCount = static_cast<std::uint32_t>((old + length) % rate);

    if (old != 0) {
        // Complete the partial block first. An empty call may pass a null
        // pointer (an empty vector's data()), which memcpy must not be given.
        const std::uint64_t room = rate - old;
        if (length > 0) std::memcpy(pendingBytes(sponge) + old, in, length < room ? length : room);
        if (length < room) return;
        absorbBlock(sponge.lanes, sponge.pending, rate);
        in += room;
        length -= room;
    }

    while (length >= rate) {
        // Aligned blocks are absorbed where they lie; others go through the
        // aligned copy so that no lane is read through a misaligned pointer.
        if (reinterpret_cast<std::uintptr_t>(in) % 8 == 0) {
            absorbBlock(sponge.lanes, in, rate);
        } else {
            std::memcpy(sponge.pending, in, rate);
            absorbBlock(sponge.lanes, sponge.pending, rate);
        }
        in += rate;
        length -= rate;
    }

    if (length > 0) std::memcpy(sponge.pending, in, length);
}

void spongeFinish(KeccakSponge& sponge, void* digestOut) {
    if (!isFinished(sponge)) {
        // pad10*1 at byte level with the Keccak submission's first byte 0x01.
        // With one byte of room left both marks land in it: 0x81.
        unsigned char* pad = pendingBytes(sponge);
        const std::uint32_t fill = sponge.fillCount;
        const std::uint32_t rate = sponge.rateBytes;
        std::memset(pad + fill, 0, rate - fill);
        pad[fill] |= 0x01;
        pad[rate - 1] |= 0x80;
        absorbBlock(sponge.lanes, sponge.pending, rate);
        sponge.fillCount = kSpongeFinished;
    }
    // The lanes' memory image is the little-endian digest on the hosts we support.
    if (digestOut != nullptr) std::memcpy(digestOut, sponge.lanes, digestBytes(sponge));
}

void keccak512(const void* data, std::uint64_t length, void* digestOut) {
    // The whole input is in the state or in pending before the digest is
    // written, so digestOut may overwrite data.
    KeccakSponge ctx;
    spongeInit(ctx, 512);
    spongeAbsorb(ctx, data, length);
    spongeFinish(ctx, digestOut);
}

void keccak512Of64(const void* data, void* digestOut) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    std::uint64_t lanes[25] = {};
    for (unsigned i = 0; i < 8; ++i)
        lanes[i] = loadLe64(bytes + 8 * i);
    // The padding fills the rest of the 72-byte block: 0x01 at byte 64, 0x80 at byte 71.
    lanes[8] = 0x8000000000000001ull;
    keccakPermute(lanes);
    std::memcpy(digestOut, lanes, 64);
}

void keccak256(const void* data, std::uint64_t length, void* digestOut) {
    KeccakSponge ctx;
    spongeInit(ctx, 256);
    spongeAbsorb(ctx, data, length);
    spongeFinish(ctx, digestOut);
}

}  // namespace refhash
