#include "search_oracle.h"

#include <cstring>

namespace expected {
namespace {

using Lanes = std::array<std::array<std::uint64_t, 5>, 5>;  // [x][y]

std::uint64_t rotateLeft(std::uint64_t value, unsigned n) {
    n %= 64;
    return n == 0 ? value : (value << n) | (value >> (64 - n));
}

// rc(t): the output bit of the LFSR x^8 + x^6 + x^5 + x^4 + 1 after t steps.
bool roundBit(unsigned t) {
    if (t % 255 == 0) return true;
    unsigned r = 0x01;  // bit i holds coefficient R[i]
    for (unsigned i = 1; i <= t % 255; ++i) {
        r <<= 1;                    // R = 0 || R, then reduce by the bits that fell past R[7]
        if (r & 0x100) r ^= 0x171;  // R[0], R[4], R[5], R[6] ^= R[8]; R truncated to 8 bits
    }
    return (r & 1) != 0;
}

struct Constants {
    std::array<std::array<unsigned, 5>, 5> offsets{};
    std::array<std::uint64_t, 24> roundConstants{};
    Constants() {
        unsigned x = 1, y = 0;
        for (unsigned t = 0; t < 24; ++t) {
            offsets[x][y] = ((t + 1) * (t + 2) / 2) % 64;
            const unsigned nx = y, ny = (2 * x + 3 * y) % 5;
            x = nx;
            y = ny;
        }
        for (unsigned round = 0; round < 24; ++round) {
            for (unsigned j = 0; j <= 6; ++j) {
                if (roundBit(j + 7 * round)) roundConstants[round] |= std::uint64_t{1} << ((1u << j) - 1);
            }
        }
    }
};

const Constants& constants() {
    static const Constants c;
    return c;
}

void permute(Lanes& a) {
    const Constants& k = constants();
    for (unsigned round = 0; round < 24; ++round) {
        std::array<std::uint64_t, 5> c{}, d{};
        for (unsigned x = 0; x < 5; ++x)
            c[x] = a[x][0] ^ a[x][1] ^ a[x][2] ^ a[x][3] ^ a[x][4];
        for (unsigned x = 0; x < 5; ++x)
            d[x] = c[(x + 4) % 5] ^ rotateLeft(c[(x + 1) % 5], 1);
        for (unsigned x = 0; x < 5; ++x)
            for (unsigned y = 0; y < 5; ++y)
                a[x][y] ^= d[x];
        Lanes b{};
        for (unsigned x = 0; x < 5; ++x)
            for (unsigned y = 0; y < 5; ++y)
                b[y][(2 * x + 3 * y) % 5] = rotateLeft(a[x][y], k.offsets[x][y]);
        for (unsigned x = 0; x < 5; ++x)
            for (unsigned y = 0; y < 5; ++y)
                a[x][y] = b[x][y] ^ (~b[(x + 1) % 5][y] & b[(x + 2) % 5][y]);
        a[0][0] ^= k.roundConstants[round];
    }
}

// Byte i of the state: byte i % 8 of lane i / 8, lane n at x = n % 5, y = n / 5.
void xorByte(Lanes& a, unsigned i, std::uint8_t value) {
    const unsigned lane = i / 8;
    a[lane % 5][lane / 5] ^= std::uint64_t{value} << (8 * (i % 8));
}

std::uint8_t byteOf(const Lanes& a, unsigned i) {
    const unsigned lane = i / 8;
    return static_cast<std::uint8_t>(a[lane % 5][lane / 5] >> (8 * (i % 8)));
}

std::uint32_t wordAt(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

void putWord(std::uint8_t* bytes, std::uint32_t word) {
    for (unsigned i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
}

std::uint32_t fnv(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::uint32_t>((std::uint64_t{a} * 0x01000193u) % (std::uint64_t{1} << 32)) ^ b;
}

}  // namespace

std::vector<std::uint8_t> keccak(const std::vector<std::uint8_t>& message, unsigned rateBytes, unsigned digestBytes) {
    std::vector<std::uint8_t> padded = message;
    padded.push_back(0x01);
    while (padded.size() % rateBytes != 0)
        padded.push_back(0x00);
    padded.back() |= 0x80;
    Lanes a{};
    for (std::size_t block = 0; block < padded.size(); block += rateBytes) {
        for (unsigned i = 0; i < rateBytes; ++i)
            xorByte(a, i, padded[block + i]);
        permute(a);
    }
    std::vector<std::uint8_t> digest(digestBytes);
    for (unsigned i = 0; i < digestBytes; ++i)
        digest[i] = byteOf(a, i);
    return digest;
}

SearchOutcome searchByDefinition(const PageSource& pageAt, std::uint32_t pages, const Bytes32& header,
                                 std::uint64_t nonce) {
    std::vector<std::uint8_t> seedInput(header.begin(), header.end());
    for (unsigned i = 0; i < 8; ++i)
        seedInput.push_back(static_cast<std::uint8_t>(nonce >> (8 * i)));
    const std::vector<std::uint8_t> seedBytes = keccak(seedInput, 72, 64);
    std::uint32_t s[16];
    for (unsigned i = 0; i < 16; ++i)
        s[i] = wordAt(&seedBytes[4 * i]);

    std::uint32_t mix[32];
    for (unsigned i = 0; i < 32; ++i)
        mix[i] = s[i % 16];
    for (std::uint32_t r = 0; r < 64; ++r) {
        const std::uint32_t p = fnv(r ^ s[0], mix[r % 32]) % pages;
        const PageBytes page = pageAt(p);
        for (unsigned i = 0; i < 32; ++i)
            mix[i] = fnv(mix[i], wordAt(&page[4 * i]));
    }

    SearchOutcome outcome{};
    for (unsigned k = 0; k < 8; ++k)
        putWord(&outcome.mixDigest[4 * k], fnv(fnv(fnv(mix[4 * k], mix[4 * k + 1]), mix[4 * k + 2]), mix[4 * k + 3]));
    std::vector<std::uint8_t> finalInput = seedBytes;
    finalInput.insert(finalInput.end(), outcome.mixDigest.begin(), outcome.mixDigest.end());
    const std::vector<std::uint8_t> finalBytes = keccak(finalInput, 136, 32);
    std::memcpy(outcome.finalHash.data(), finalBytes.data(), 32);
    return outcome;
}

PageSource pagesOfItems(const std::vector<std::uint32_t>& items) {
    return [&items](std::uint32_t p) {
        PageBytes page{};
        for (unsigned i = 0; i < 32; ++i)
            putWord(&page[4 * i], items.at(std::size_t{p} * 32 + i));
        return page;
    };
}

PageBytes syntheticPageByDefinition(std::uint32_t page) {
    PageBytes bytes{};
    for (unsigned w = 0; w < 32; ++w) {
        std::uint64_t z = (std::uint64_t{page} * 16 + w / 2 + 1) * 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z = z ^ (z >> 31);
        putWord(&bytes[4 * w], static_cast<std::uint32_t>(w % 2 == 0 ? z : z >> 32));
    }
    return bytes;
}

std::uint64_t headOf(const Bytes32& finalHash) {
    std::uint64_t head = 0;
    for (unsigned i = 0; i < 8; ++i)
        head = head * 256 + finalHash[i];
    return head;
}

}  // namespace expected
