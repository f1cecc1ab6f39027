// kernelsweep --search --reference as a user runs it: every line against the
// search worked out from its definition (tests/expected_results), the default
// dataset, --target keeping only solutions, and every refusal before any work.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cachegen/generated_cache.h"
#include "child_process.h"
#include "refhash/dataset_item.h"
#include "search_oracle.h"
#include "text_lines.h"

namespace {

using testproc::Outcome;

// Runs the program with "--search --reference" first and the given arguments after them, and waits
// at most 120 seconds for it to end. stdoutPath sends standard output to a file, as the /dev/full
// test does.
Outcome run(const std::vector<std::string>& args, const std::string& stdoutPath = "") {
    testproc::Launch launch;
    launch.argv = {KERNELSWEEP, "--search", "--reference"};
    launch.argv.insert(launch.argv.end(), args.begin(), args.end());
    launch.stdoutPath = stdoutPath;
    return testproc::runToEnd(launch, std::chrono::seconds(120));
}

std::vector<std::uint8_t> generatedCache(std::uint32_t items) {
    // Each item takes 64 bytes. Widening to size_t before multiplying keeps a large item count
    // from wrapping in 32 bits.
    std::vector<std::uint8_t> cache(std::size_t{items} * 64);
    cachegen::fillGeneratedCache(cache.data(), items);
    return cache;
}

// Pages whose items are derived one by one, when the search reads them.
expected::PageSource lightPages(const std::vector<std::uint8_t>& cache, std::uint32_t cacheItems) {
    // The lambda holds the cache by reference, so the returned PageSource must not outlive the
    // vector it was built from. Each 128-byte page is two derived items: page p holds items 2p and
    // 2p+1, so page 3 holds items 6 and 7.
    return [&cache, cacheItems](std::uint32_t page) {
        expected::PageBytes bytes{};
        for (std::uint32_t half = 0; half < 2; ++half) {
            std::uint32_t item[16];
            // One item is 16 words, which is 64 bytes, copied into the page's first or second
            // half.
            refhash::deriveItem(cache.data(), cacheItems, 2 * page + half, item);
            std::memcpy(bytes.data() + 64 * half, item, 64);
        }
        return bytes;
    };
}

// Writes lowercase hex with the high nibble first and two digits per byte: 0xF0 becomes "f0", and
// 32 bytes give 64 characters.
std::string hex(const expected::Bytes32& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

// Builds the line the program prints for one nonce: the nonce in decimal, a colon, the final hash,
// then the mix digest.
std::string expectedLine(std::uint64_t nonce, const expected::SearchOutcome& outcome) {
    return std::to_string(nonce) + ": " + hex(outcome.finalHash) + " " + hex(outcome.mixDigest);
}

// Every byte of the header different, so that a swapped Word or byte shows.
const expected::Bytes32 kHeader = [] {
    expected::Bytes32 header{};
    for (unsigned i = 0; i < 32; ++i)
        header[i] = static_cast<std::uint8_t>(0xF0 - 7 * i);
    return header;
}();

TEST(SearchReference, LinesUpToTheLastNonceMatchTheDefinition) {
    const std::vector<std::uint8_t> cache = generatedCache(1000);
    // The range starts at 2^64-6, so 6 nonces end exactly at 2^64-1. The 2042 items make 1021
    // two-item pages, the page count the oracle takes.
    const Outcome outcome = run({"--header", hex(kHeader), "--cache-items", "1000", "--dataset-items", "2042",
                                 "--start", "18446744073709551610", "--count", "6"});
    ASSERT_EQ(outcome.exitStatus, 0) << testproc::describe(outcome);
    EXPECT_EQ(outcome.err, "");
    const std::vector<std::string> printed = testproc::lines(outcome.out);
    ASSERT_EQ(printed.size(), 6u) << outcome.out;
    for (std::uint64_t i = 0; i < 6; ++i) {
        const std::uint64_t nonce = 18446744073709551610ull + i;
        EXPECT_EQ(printed[i],
                  expectedLine(nonce, expected::searchByDefinition(lightPages(cache, 1000), 1021, kHeader, nonce)));
    }
}

TEST(SearchReference, DefaultDatasetAndHeaderAcrossTwoToThe32) {
    const std::vector<std::uint8_t> cache = generatedCache(cachegen::kGeneratedCacheItems);
    // The three nonces are 0xFFFFFFFE, 0xFFFFFFFF and 0x100000000, so the search crosses from the
    // low word into the high word.
    const Outcome outcome = run({"--start", "0xfffffffe", "--count", "3"});
    ASSERT_EQ(outcome.exitStatus, 0) << testproc::describe(outcome);
    const std::vector<std::string> printed = testproc::lines(outcome.out);
    ASSERT_EQ(printed.size(), 3u) << outcome.out;
    for (std::uint64_t i = 0; i < 3; ++i) {
        const std::uint64_t nonce = 0xFFFFFFFEull + i;
        // The default dataset: 2 * 262139 items of the generated Cache.
        EXPECT_EQ(printed[i],
                  expectedLine(nonce, expected::searchByDefinition(lightPages(cache, cachegen::kGeneratedCacheItems),
                                                                   262139, expected::Bytes32{}, nonce)));
    }
}

// A target placed on one nonce's head: that nonce solves (at most the
// target), and exactly the nonces at or below it are printed.
TEST(SearchReference, TargetPrintsOnlyTheSolutions) {
    const std::vector<std::uint8_t> cache = generatedCache(1000);
    // 4294967200 is 2^32-96, so the 200 nonces put 96 below 2^32 and 104 at or above it.
    const std::uint64_t first = 4294967200ull;
    const std::uint64_t count = 200;
    std::vector<std::string> all;
    std::vector<std::uint64_t> heads;
    for (std::uint64_t i = 0; i < count; ++i) {
        const expected::SearchOutcome outcome =
            expected::searchByDefinition(lightPages(cache, 1000), 1021, kHeader, first + i);
        all.push_back(expectedLine(first + i, outcome));
        heads.push_back(expected::headOf(outcome.finalHash));
    }
    std::vector<std::uint64_t> sorted = heads;
    std::sort(sorted.begin(), sorted.end());
    // The target is the fifth-smallest head. With distinct heads exactly five nonces are at or
    // below it, the one holding the target included. The assert below catches ties that would add
    // more.
    const std::uint64_t target = sorted[4];
    std::vector<std::string> solutions;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (heads[i] <= target) solutions.push_back(all[i]);
    }
    ASSERT_EQ(solutions.size(), 5u);

    const Outcome outcome =
        run({"--header", hex(kHeader), "--cache-items", "1000", "--dataset-items", "2042", "--start",
             std::to_string(first), "--count", std::to_string(count), "--target", std::to_string(target)});
    ASSERT_EQ(outcome.exitStatus, 0) << testproc::describe(outcome);
    EXPECT_EQ(testproc::lines(outcome.out), solutions);
}

// One refused command line, paired with a piece of text its single error line must contain.
struct Refusal {
    std::vector<std::string> args;
    const char* message;
};

class SearchReferenceRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(SearchReferenceRefuses, WithOneLineAndStatus2BeforeAnyWork) {
    const Outcome outcome = run(GetParam().args);
    ASSERT_TRUE(outcome.exited) << testproc::describe(outcome);
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(outcome.out, "");
    const std::vector<std::string> err = testproc::lines(outcome.err);
    ASSERT_EQ(err.size(), 1u) << outcome.err;
    // rfind from position 0 returning 0 means the line begins with the program's prefix.
    EXPECT_EQ(err[0].rfind("kernelsweep: ", 0), 0u) << err[0];
    EXPECT_TRUE(testproc::contains(err[0], GetParam().message)) << err[0];
}

// 0x1ffffffffffffffff has 65 bits, too many for a 64-bit target. Starting at 2^64-1 with a count
// of 2 would pass the last nonce. The dataset's item count must be even, because a page holds two
// items.
INSTANTIATE_TEST_SUITE_P(BadInput, SearchReferenceRefuses,
                         ::testing::Values(Refusal{{"--header", "abc"}, "--header: \"abc\" is not 64 hex digits"},
                                           Refusal{{"--target", "0x1ffffffffffffffff"}, "--target"},
                                           Refusal{{"--start", "nonce"}, "--start: \"nonce\" is not a whole number"},
                                           Refusal{{"--start", "18446744073709551615", "--count", "2"},
                                                   "goes beyond nonce"},
                                           Refusal{{"--count", "0"}, "--count: must be at least 1"},
                                           Refusal{{"--dataset-items", "3"}, "--dataset-items: 3 is odd"},
                                           Refusal{{"--dataset-items", "0"}, "--dataset-items"},
                                           Refusal{{"--repeat", "2"}, "--repeat and --search --reference: "}));

TEST(SearchReference, FullOutputIsStatus2WithTheReason) {
    // Every write to /dev/full fails with ENOSPC, so printing the search's lines must fail. That
    // failure must end with status 2 and the system's reason.
    const Outcome outcome = run({"--count", "3"}, "/dev/full");
    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(outcome.err, "kernelsweep: cannot write the search's lines: No space left on device\n");
}

}  // namespace
