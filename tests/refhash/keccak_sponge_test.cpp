#include "refhash/keccak_sponge.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hex.h"

using namespace refhash;

namespace {

using Bytes = std::vector<std::uint8_t>;
using refhash_test::bytesFromHex;

constexpr std::size_t kRate512 = 72;

Bytes patternBytes(std::size_t length) {
    Bytes data(length);
    for (std::size_t i = 0; i < length; ++i)
        data[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return data;
}

Bytes keccak512Of(const Bytes& data) {
    Bytes digest(64);
    keccak512(data.data(), data.size(), digest.data());
    return digest;
}

// Published Keccak-512 digests of the SHA-3 competition submission; the
// SHA3-512 digests of the same inputs are different.
TEST(Keccak512, KnownAnswers) {
    struct Case {
        std::string message;
        std::string digestHex;
    };
    const Case cases[] = {
        {"",
         "0eab42de4c3ceb9235fc91acffe746b29c29a8c366b7c60e4e67c466f36a4304"
         "c00fa9caf9d87976ba469bcbe06713b435f091ef2769fb160cdab33d3670680e"},
        {"abc",
         "18587dc2ea106b9a1563e32b3312421ca164c7f1f07bc922a9c83d77cea3a1e5"
         "d0c69910739025372dc14ac9642629379540c17e2a65b19d77aa511a9d00bb96"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keccak512Of(Bytes(c.message.begin(), c.message.end())), bytesFromHex(c.digestHex))
            << "message \"" << c.message << "\"";
    }
}

// The padded message written out by hand for a given number of blocks: the
// data, 0x01 right after it, zeros, and 0x80 in the last byte (the two marks
// share the byte when only one is free). Absorbing these blocks one by one
// must give exactly the digest keccak512 computes, which shows both where the
// padding lands and how many blocks are absorbed.
TEST(Keccak512, PadsAtTheBlockEdges) {
    struct Case {
        std::size_t length;
        std::size_t paddedBlocks;
    };
    const Case cases[] = {
        {0, 1}, {64, 1}, {71, 1}, {72, 2}, {143, 2}, {144, 3},
    };
    for (const Case& c : cases) {
        const Bytes data = patternBytes(c.length);
        // 64-bit storage keeps every hand-made block 8-byte aligned.
        std::vector<std::uint64_t> padded(c.paddedBlocks * kRate512 / 8, 0);
        auto* bytes = reinterpret_cast<std::uint8_t*>(padded.data());
        if (!data.empty()) std::memcpy(bytes, data.data(), data.size());
        bytes[c.length] |= 0x01;
        bytes[c.paddedBlocks * kRate512 - 1] |= 0x80;

        std::uint64_t lanes[25] = {};
        for (std::size_t b = 0; b < c.paddedBlocks; ++b)
            absorbBlock(lanes, bytes + b * kRate512, kRate512);
        Bytes expected(64);
        std::memcpy(expected.data(), lanes, 64);

        EXPECT_EQ(keccak512Of(data), expected) << "length " << c.length;
    }
}

// The digest depends only on the concatenation of the absorbed pieces.
TEST(KeccakSponge, DigestIndependentOfHowTheInputIsSplit) {
    const Bytes data = patternBytes(300);
    const Bytes expected = keccak512Of(data);
    // Lengths of the pieces given before the rest of the data.
    const std::vector<std::vector<std::size_t>> splits = {
        {0}, {1}, {71}, {72}, {73}, {0, 0, 5, 0}, {3, 69}, {5, 200}, {70, 1, 1}, {144, 0, 144}, {10, 100, 150, 0},
    };
    for (const auto& pieces : splits) {
        KeccakSponge sponge;
        spongeInit(sponge, 512);
        std::size_t offset = 0;
        for (std::size_t piece : pieces) {
            spongeAbsorb(sponge, data.data() + offset, piece);
            offset += piece;
        }
        spongeAbsorb(sponge, data.data() + offset, data.size() - offset);
        Bytes digest(64);
        spongeFinish(sponge, digest.data());
        EXPECT_EQ(digest, expected) << "split after " << ::testing::PrintToString(pieces);
    }

    KeccakSponge sponge;
    spongeInit(sponge, 512);
    for (std::uint8_t byte : data)
        spongeAbsorb(sponge, &byte, 1);
    Bytes digest(64);
    spongeFinish(sponge, digest.data());
    EXPECT_EQ(digest, expected) << "one byte at a time";
}

// Whole blocks at an unaligned address go through the aligned copy; the
// digest must not change (and no lane may be read misaligned).
TEST(KeccakSponge, DigestIndependentOfInputAlignment) {
    for (std::size_t length : {std::size_t{64}, std::size_t{200}}) {
        const Bytes data = patternBytes(length);
        const Bytes expected = keccak512Of(data);
        std::vector<std::uint64_t> storage(length / 8 + 2);
        auto* base = reinterpret_cast<std::uint8_t*>(storage.data());
        for (std::size_t shift = 1; shift < 8; ++shift) {
            std::memcpy(base + shift, data.data(), length);
            Bytes digest(64);
            keccak512(base + shift, length, digest.data());
            EXPECT_EQ(digest, expected) << "length " << length << ", address offset " << shift;
        }
    }
}

TEST(Keccak512, HashesInPlace) {
    for (std::size_t length : {std::size_t{0}, std::size_t{64}, std::size_t{72}, std::size_t{150}}) {
        const Bytes data = patternBytes(length);
        Bytes buffer = data;
        buffer.resize(length < 64 ? 64 : length);
        keccak512(buffer.data(), length, buffer.data());
        buffer.resize(64);
        EXPECT_EQ(buffer, keccak512Of(data)) << "length " << length;
    }
}

class FinishedSponge : public ::testing::Test {
  protected:
    void SetUp() override {
        data = patternBytes(100);
        expected = keccak512Of(data);
        spongeInit(sponge, 512);
        spongeAbsorb(sponge, data.data(), data.size());
    }

    Bytes finishInto() {
        Bytes digest(64);
        spongeFinish(sponge, digest.data());
        return digest;
    }

    Bytes data;
    Bytes expected;
    KeccakSponge sponge;
};

TEST_F(FinishedSponge, IgnoresFurtherInputAndRepeatsTheDigest) {
    ASSERT_EQ(finishInto(), expected);
    EXPECT_EQ(sponge.fillCount, kSpongeFinished);
    spongeAbsorb(sponge, data.data(), data.size());
    spongeAbsorb(sponge, data.data(), 5);
    EXPECT_EQ(sponge.fillCount, kSpongeFinished);
    EXPECT_EQ(finishInto(), expected);
}

TEST_F(FinishedSponge, FinishWithoutBufferThenWithOne) {
    spongeFinish(sponge, nullptr);
    EXPECT_EQ(sponge.fillCount, kSpongeFinished);
    EXPECT_EQ(finishInto(), expected);
}

TEST_F(FinishedSponge, InitReopensWhateverTheRecordHeld) {
    finishInto();
    std::memset(sponge.pending, 0xA5, sizeof sponge.pending);
    spongeInit(sponge, 512);
    EXPECT_EQ(sponge.fillCount, 0u);
    spongeAbsorb(sponge, data.data(), data.size());
    EXPECT_EQ(finishInto(), expected);
}

}  // namespace
