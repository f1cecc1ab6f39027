#include "refhash/item_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

using namespace refhash;

namespace {

// The same line through the C library's formatted printing, Word by Word.
std::string printfLine(std::uint32_t index, const std::uint32_t* words) {
    char buffer[256];
    int length = std::snprintf(buffer, sizeof buffer, "%u:", static_cast<unsigned>(index));
    for (int w = 0; w < 16; ++w)
        length += std::snprintf(buffer + length, sizeof buffer - length, " %08X", static_cast<unsigned>(words[w]));
    buffer[length++] = '\n';
    return std::string(buffer, static_cast<std::size_t>(length));
}

TEST(FormatItemLine, MatchesFormattedPrinting) {
    struct Case {
        std::uint32_t index;
        std::uint32_t words[16];
    };
    const Case cases[] = {
        {0, {0}},
        {9, {0xFFFFFFFFu, 0x0000000Fu, 0xF0000000u, 0x12345678u, 0x9ABCDEF0u, 1, 10, 0x80000000u}},
        {10, {0xDEADBEEFu}},
        {12345, {0x0A0B0C0Du, 0xA0B0C0D0u}},
        {4294967295u,
         {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
          0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
    };
    for (const Case& c : cases) {
        char out[kItemLineMaxBytes + 8];
        std::fill(std::begin(out), std::end(out), '#');
        char* end = formatItemLine(out, c.index, c.words);
        const std::string expected = printfLine(c.index, c.words);
        EXPECT_EQ(std::string(out, end), expected) << "index " << c.index;
        EXPECT_LE(static_cast<std::size_t>(end - out), kItemLineMaxBytes);
        EXPECT_EQ(*end, '#') << "wrote past the end it returned, index " << c.index;
    }
}

// Every byte value in every position of a Word, against the same printing.
TEST(FormatItemLine, EveryByteValueInEveryPosition) {
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t words[16];
        for (int w = 0; w < 16; ++w)
            words[w] = (b << (8 * (w % 4))) | (w < 4 ? 0 : (255 - b) << (8 * ((w + 1) % 4)));
        char out[kItemLineMaxBytes];
        EXPECT_EQ(std::string(out, formatItemLine(out, b, words)), printfLine(b, words)) << "byte " << b;
    }
}

}  // namespace
