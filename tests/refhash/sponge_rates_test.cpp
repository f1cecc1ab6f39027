// The sponge at its four digest sizes. SHA3 and Keccak differ only in the
// first padding byte (0x06 against 0x01), so a message padded for SHA3 by hand
// and pushed through spongeAbsorb must leave OpenSSL's SHA3 digest in the
// lanes: an independent check of each rate and of the lanes each block covers.

#include "refhash/keccak_sponge.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace refhash;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes patternBytes(std::size_t length) {
    Bytes data(length);
    for (std::size_t i = 0; i < length; ++i)
        data[i] = static_cast<std::uint8_t>(i * 29 + 11);
    return data;
}

Bytes padded(const Bytes& message, std::size_t rate, std::uint8_t firstPadByte) {
    Bytes out = message;
    out.push_back(firstPadByte);
    while (out.size() % rate != 0)
        out.push_back(0);
    out.back() |= 0x80;
    return out;
}

// Absorbs already padded blocks and returns the first digestBytes bytes of
// the state, without letting the sponge add padding of its own.
Bytes stateAfterAbsorbing(const Bytes& blocks, std::uint32_t digestBits, std::size_t digestBytes) {
    KeccakSponge sponge;
    spongeInit(sponge, digestBits);
    spongeAbsorb(sponge, blocks.data(), blocks.size());
    EXPECT_EQ(sponge.fillCount, 0u);
    Bytes state(digestBytes);
    std::memcpy(state.data(), sponge.lanes, digestBytes);
    return state;
}

Bytes opensslSha3(const EVP_MD* md, const Bytes& message) {
    Bytes digest(EVP_MD_size(md));
    unsigned int written = 0;
    EXPECT_EQ(EVP_Digest(message.data(), message.size(), digest.data(), &written, md, nullptr), 1);
    digest.resize(written);
    return digest;
}

TEST(KeccakSpongeRates, EachDigestSize) {
    struct Case {
        std::uint32_t digestBits;
        std::uint32_t rateBytes;
        std::size_t digestBytes;
        const EVP_MD* (*sha3)();
    };
    const Case cases[] = {
        {224, 144, 28, EVP_sha3_224},
        {256, 136, 32, EVP_sha3_256},
        {384, 104, 48, EVP_sha3_384},
        {512, 72, 64, EVP_sha3_512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digestBits);
        KeccakSponge sponge;
        spongeInit(sponge, c.digestBits);
        EXPECT_EQ(sponge.rateBytes, c.rateBytes);

        for (std::size_t length : {std::size_t{c.rateBytes} - 1, std::size_t{c.rateBytes} + 10}) {
            SCOPED_TRACE(length);
            const Bytes message = patternBytes(length);

            EXPECT_EQ(stateAfterAbsorbing(padded(message, c.rateBytes, 0x06), c.digestBits, c.digestBytes),
                      opensslSha3(c.sha3(), message));

            // The finish pads with 0x01 and writes exactly the digest length.
            Bytes out(200, 0xEE);
            spongeInit(sponge, c.digestBits);
            spongeAbsorb(sponge, message.data(), message.size());
            spongeFinish(sponge, out.data());
            const Bytes expected = stateAfterAbsorbing(padded(message, c.rateBytes, 0x01), c.digestBits, c.digestBytes);
            EXPECT_EQ(Bytes(out.begin(), out.begin() + c.digestBytes), expected);
            EXPECT_EQ(Bytes(out.begin() + c.digestBytes, out.end()), Bytes(200 - c.digestBytes, 0xEE));
        }
    }
}

}  // namespace
