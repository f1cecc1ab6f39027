// The one-shot digests beside keccak512: Keccak-256 and the single-block Keccak-512 of 64 bytes.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hex.h"
#include "refhash/keccak_sponge.h"

using namespace refhash;
using refhash_test::bytesFromHex;

namespace {

// Published Keccak-256 digests (the Keccak submission's padding, as used by
// Ethereum), not SHA3-256's.
TEST(Keccak256, KnownAnswers) {
    struct Case {
        std::string messageHex;
        std::string digestHex;
    };
    const Case cases[] = {
        {"", "c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470"},
        {"616263", "4e03657aea45a94fc7d47ba826c8d667c0d1e6e33a64a036ec44f58fa12d6c45"},              // "abc"
        {std::string(64, '0'), "290decd9548b62a8d60345a988386fc84ba6bc95484008f6362f93160ef3e563"},  // 32 zero bytes
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> message = bytesFromHex(c.messageHex);
        std::array<std::uint8_t, 32> digest{};
        keccak256(message.data(), message.size(), digest.data());
        EXPECT_EQ(std::vector<std::uint8_t>(digest.begin(), digest.end()), bytesFromHex(c.digestHex))
            << "message " << c.messageHex;
    }
}

// In place, as the epoch seed chain uses it.
TEST(Keccak256, DigestMayOverwriteTheMessage) {
    std::array<std::uint8_t, 32> chained{};
    keccak256(chained.data(), chained.size(), chained.data());
    EXPECT_EQ(std::vector<std::uint8_t>(chained.begin(), chained.end()),
              bytesFromHex("290decd9548b62a8d60345a988386fc84ba6bc95484008f6362f93160ef3e563"));
}

// The single-block form gives the sponge's digest for inputs that set every
// byte, including the last one next to the padding, at any alignment and in place.
TEST(Keccak512Of64, EqualsTheSpongeDigest) {
    for (unsigned offset : {0u, 1u, 4u, 7u}) {
        for (std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
            std::vector<std::uint8_t> storage(offset + 64);
            std::uint8_t* message = storage.data() + offset;
            for (unsigned b = 0; b < 64; ++b)
                message[b] = static_cast<std::uint8_t>(fill ^ (b * 37));
            std::array<std::uint8_t, 64> expected{};
            keccak512(message, 64, expected.data());

            std::array<std::uint8_t, 64> digest{};
            keccak512Of64(message, digest.data());
            EXPECT_EQ(digest, expected) << "offset " << offset << ", fill " << int{fill};

            keccak512Of64(message, message);
            EXPECT_EQ(std::vector<std::uint8_t>(message, message + 64),
                      std::vector<std::uint8_t>(expected.begin(), expected.end()))
                << "in place, offset " << offset << ", fill " << int{fill};
        }
    }
}

}  // namespace
