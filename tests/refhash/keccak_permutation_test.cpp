#include "refhash/keccak_permutation.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "hex.h"

using namespace refhash;

namespace {

using State = std::array<std::uint64_t, 25>;
using refhash_test::wordsFromHex;

// Lane at column x, row y.
constexpr int lane(int x, int y) {
    return x + 5 * y;
}

std::uint64_t rotl(std::uint64_t v, int n) {
    return n == 0 ? v : (v << n) | (v >> (64 - n));
}

// Every lane different and every bit position busy, so a lane read from the
// wrong place or a dropped carry shows.
State mixedState() {
    State s{};
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (auto& v : s) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        v = x;
    }
    return s;
}

// Keccak-f[1600] applied to the all-zero state, once and twice (the
// published known answer), lane 0 first.
TEST(KeccakPermute, ZeroStateKnownAnswer) {
    const std::vector<std::vector<std::uint64_t>> expected = {
        wordsFromHex<std::uint64_t>(
            "F1258F7940E1DDE7 84D5CCF933C0478A D598261EA65AA9EE BD1547306F80494D 8B284E056253D057 "
            "FF97A42D7F8E6FD4 90FEE5A0A44647C4 8C5BDA0CD6192E76 AD30A6F71B19059C 30935AB7D08FFC64 "
            "EB5AA93F2317D635 A9A6E6260D712103 81A57C16DBCF555F 43B831CD0347C826 01F22F1A11A5569F "
            "05E5635A21D9AE61 64BEFEF28CC970F2 613670957BC46611 B87C5A554FD00ECB 8C3EE88A1CCF32C8 "
            "940C7922AE3A2614 1841F924A2C509E4 16F53526E70465C2 75F644E97F30A13B EAF1FF7B5CECA249"),
        wordsFromHex<std::uint64_t>(
            "2D5C954DF96ECB3C 6A332CD07057B56D 093D8D1270D76B6C 8A20D9B25569D094 4F9C4F99E5E7F156 "
            "F957B9A2DA65FB38 85773DAE1275AF0D FAF4F247C3D810F7 1F1B9EE6F79A8759 E4FECC0FEE98B425 "
            "68CE61B6B9CE68A1 DEEA66C4BA8F974F 33C43D836EAFB1F5 E00654042719DBD9 7CF8A9F009831265 "
            "FD5449A6BF174743 97DDAD33D8994B40 48EAD5FC5D0BE774 E3B8C8EE55B7B03C 91A0226E649E42E9 "
            "900E3129E7BADD7B 202A9EC5FAA3CCE8 5B3402464E1C3DB6 609F4E62A44C1059 20D06CD26A8FBF5C"),
    };
    State s{};
    for (std::size_t n = 0; n < expected.size(); ++n) {
        ASSERT_EQ(expected[n].size(), 25u);
        keccakPermute(s.data());
        for (int i = 0; i < 25; ++i) {
            EXPECT_EQ(s[i], expected[n][i]) << "after " << n + 1 << " permutation(s), lane " << i;
        }
    }
}

// rc(t) of FIPS 202: the LFSR over x^8 + x^6 + x^5 + x^4 + 1, output bit first.
bool lfsrBit(int t) {
    if (t % 255 == 0) return true;
    unsigned r = 0x01;
    for (int i = 1; i <= t % 255; ++i) {
        r <<= 1;
        if (r & 0x100) r ^= 0x171;
    }
    return (r & 1) != 0;
}

TEST(KeccakRoundConstants, MatchTheShiftRegister) {
    for (int round = 0; round < 24; ++round) {
        std::uint64_t rc = 0;
        for (int j = 0; j <= 6; ++j) {
            if (lfsrBit(j + 7 * round)) rc |= std::uint64_t{1} << ((1 << j) - 1);
        }
        EXPECT_EQ(roundConstants[round], rc) << "round " << round;
    }
}

TEST(KeccakRoundConstants, PublishedEntries) {
    struct Case {
        int round;
        std::uint64_t value;
    };
    const Case cases[] = {
        {0, 0x0000000000000001ull},
        {1, 0x0000000000008082ull},
        {2, 0x800000000000808Aull},
        {23, 0x8000000080008008ull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundConstants[c.round], c.value) << "round " << c.round;
}

TEST(KeccakPiStep, MovesLaneXYToYAnd2XPlus3Y) {
    const State before = mixedState();
    State after = before;
    piStep(after.data());
    for (int x = 0; x < 5; ++x) {
        for (int y = 0; y < 5; ++y) {
            EXPECT_EQ(after[lane(y, (2 * x + 3 * y) % 5)], before[lane(x, y)]) << "lane (" << x << ", " << y << ")";
        }
    }
}

TEST(KeccakChiStep, CombinesEachLaneWithTheNextTwoOfItsRow) {
    const State before = mixedState();
    State after = before;
    chiStep(after.data());
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            const std::uint64_t next = before[lane((x + 1) % 5, y)];
            const std::uint64_t afterNext = before[lane((x + 2) % 5, y)];
            EXPECT_EQ(after[lane(x, y)], before[lane(x, y)] ^ (~next & afterNext)) << "lane (" << x << ", " << y << ")";
        }
    }
}

TEST(KeccakThetaStep, XorsTheNeighbouringColumnParities) {
    const State before = mixedState();
    State after = before;
    thetaStep(after.data());
    std::uint64_t parity[5] = {};
    for (int i = 0; i < 25; ++i)
        parity[i % 5] ^= before[i];
    for (int x = 0; x < 5; ++x) {
        const std::uint64_t effect = parity[(x + 4) % 5] ^ rotl(parity[(x + 1) % 5], 1);
        for (int y = 0; y < 5; ++y) {
            EXPECT_EQ(after[lane(x, y)], before[lane(x, y)] ^ effect) << "lane (" << x << ", " << y << ")";
        }
    }
}

// A lone top bit in column 1: column 0 receives it rotated into bit 0,
// column 2 receives it unrotated, the other columns are untouched.
TEST(KeccakThetaStep, RotationCarriesTheTopBitIntoBitZero) {
    State s{};
    s[lane(1, 3)] = 0x8000000000000000ull;
    thetaStep(s.data());
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(s[lane(0, y)], 0x0000000000000001ull) << "row " << y;
        EXPECT_EQ(s[lane(1, y)], y == 3 ? 0x8000000000000000ull : 0) << "row " << y;
        EXPECT_EQ(s[lane(2, y)], 0x8000000000000000ull) << "row " << y;
        EXPECT_EQ(s[lane(3, y)], 0u) << "row " << y;
        EXPECT_EQ(s[lane(4, y)], 0u) << "row " << y;
    }
}

}  // namespace
