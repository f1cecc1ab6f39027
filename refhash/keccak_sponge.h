#pragma once
// Keccak sponge with the original multi-rate padding (first pad byte 0x01,
// last byte of the block 0x80). This is the Keccak of the SHA-3 competition
// submission, whose digests differ from FIPS 202 SHA3 (pad byte 0x06).
// Nothing here allocates.

#include <cstdint>

namespace refhash {

struct KeccakSponge {
    std::uint64_t lanes[25];    // the permutation state
    std::uint64_t pending[24];  // bytes of a partial block, or the aligned copy of an unaligned one
    std::uint32_t fillCount;    // bytes waiting in pending; exactly kSpongeFinished once finished
    std::uint32_t rateBytes;    // block size: (1600 - 2 * digest bits) / 8
};

constexpr std::uint32_t kSpongeFinished = 0x80000000u;

// digestBits is one of 224, 256, 384, 512. Leaves an open, empty sponge
// whatever the record held before.
void spongeInit(KeccakSponge& sponge, std::uint32_t digestBits);

// Any alignment, any length (zero included). Ignored once the sponge is finished.
void spongeAbsorb(KeccakSponge& sponge, const void* data, std::uint64_t length);

// Pads and absorbs the last block if still open, then copies
// 100 - rateBytes / 2 digest bytes to digestOut unless it is null.
// Calling it again only copies the same digest again.
void spongeFinish(KeccakSponge& sponge, void* digestOut);

// XORs one block of rateBytes bytes into the lanes and permutes once.
// block must be 8-byte aligned.
void absorbBlock(std::uint64_t* lanes, const void* block, std::uint64_t rateBytes);

// One-shot Keccak-512 into 64 bytes. digestOut may be the same memory as data.
void keccak512(const void* data, std::uint64_t length, void* digestOut);

// Keccak-512 of exactly 64 bytes, which fit one block: the same digest as
// keccak512(data, 64, digestOut) without the sponge record. digestOut may be data.
void keccak512Of64(const void* data, void* digestOut);

// One-shot Keccak-256 into 32 bytes. digestOut may be the same memory as data.
void keccak256(const void* data, std::uint64_t length, void* digestOut);

}  // namespace refhash
