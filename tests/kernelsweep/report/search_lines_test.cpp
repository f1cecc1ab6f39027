// The lines of a search run: what was verified, and the faults named.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernelsweep/report/search_lines.h"

namespace kernelsweep {
namespace {

FinalHash hashStartingWith(std::uint8_t first) {
    FinalHash hash{};
    hash[0] = first;
    hash[31] = 0xAB;
    return hash;
}

TEST(SearchLines, NonceCounts) {
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {0, "0"}, {1, "1"}, {512, "512"}, {1000, "1000"}, {1024, "2^10"}, {1u << 24, "2^24"},
        {(1u << 24) + 1, "16777217"}, {std::uint64_t{1} << 63, "2^63"}, {~std::uint64_t{0}, "18446744073709551615"}};
    for (const auto& [count, text] : cases) EXPECT_EQ(nonceCountText(count), text) << count;
}

TEST(SearchLines, WhatWasVerified) {
    SearchTally windowed;
    windowed.launches = 1;
    windowed.searched = 1u << 24;
    windowed.reported = windowed.reportedRight = 1021;
    windowed.verifiedNonces = 196608;
    windowed.everyNonceVerified = false;
    EXPECT_EQ(verificationText(windowed),
              "2^24 nonces searched; all 1021 reported solutions verified; completeness checked on 196608 nonces");

    SearchTally whole;
    whole.launches = 2;
    whole.searched = whole.verifiedNonces = 5000;
    whole.reported = 1;
    EXPECT_EQ(verificationText(whole),
              "5000 nonces searched; the 1 reported solution verified; completeness checked on every nonce");
    whole.reported = 0;
    EXPECT_EQ(verificationText(whole), "5000 nonces searched; no solution reported; completeness checked on every nonce");
    whole.reported = 7;
    whole.falseCount = 2;
    EXPECT_EQ(verificationText(whole),
              "5000 nonces searched; all 7 reported solutions verified, 2 false; completeness checked on every nonce");
}

TEST(SearchLines, HashRateBesideItsBound) {
    EXPECT_EQ(hashRateText(38.2e6, 47.1e6, false), "38.2 MH/s, 81 % of this device's page-read bound (47.1 MH/s)");
    EXPECT_EQ(hashRateText(850, 0, false), "850 H/s");
    EXPECT_EQ(hashRateText(1.234e6, 1.2e6, true),
              "1.23 MH/s, 103 % of this device's page-read bound (1.20 MH/s); the figures are the CPU's, not a GPU's");
}

TEST(SearchLines, TheFaultsOfAFailedRun) {
    SearchTally t;
    t.launches = 1;
    EXPECT_EQ(searchFaultLines(t), "");  // passed

    const std::string hash1 = "01000000000000000000000000000000000000000000000000000000000000ab";
    for (std::uint64_t i = 0; i < 3; ++i) t.missed.push_back({1000 * (i + 1), hashStartingWith(1)});
    t.missedCount = 3;
    t.falseSolutions.push_back({4294967296ull, hashStartingWith(0xFF), true});
    t.falseCount = 1;
    t.countFaults.push_back({0, 9, 12, true});
    t.countFaultCount = 1;
    t.guardWordsWritten = 4;
    EXPECT_EQ(searchFaultLines(t, 2),
              "  missed 3 solutions: nonce 1000 hash " + hash1 + ", nonce 2000 hash " + hash1 +
                  ", 1 more\n"
                  "  1 false solution: nonce 4294967296 (outside the launch) hash "
                  "ff000000000000000000000000000000000000000000000000000000000000ab\n"
                  "  found[0] wrong in 1 launch: 9 where the host counts 12 (launch from nonce 0)\n"
                  "  4 guard Words after found[2 * capacity] written\n");
}

}  // namespace
}  // namespace kernelsweep
