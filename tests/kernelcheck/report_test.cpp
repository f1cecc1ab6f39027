// The report's exact bytes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "kernelcheck/kernel_contract.h"
#include "kernelcheck/report.h"

using namespace kernelcheck;

namespace {

std::uint32_t knownWord(std::size_t row, std::size_t item, std::size_t w) {
    if (w == 0) return 0;
    if (w == 1) return 255;
    if (w == 2) return 0xABCDEF12u;
    return static_cast<std::uint32_t>(row * 0x10000000u + item * 0x10000u + w);
}

std::vector<std::uint32_t> knownResBlocks() {
    std::vector<std::uint32_t> resBlocks(kResBlocksWords);
    for (std::size_t r = 0; r < kRowCount; ++r) {
        for (std::size_t i = 0; i < kItemsCompared; ++i) {
            for (std::size_t w = 0; w < kItemWords; ++w)
                resBlocks[r * 1024 + i * 16 + w] = knownWord(r, i, w);
        }
    }
    return resBlocks;
}

std::string printedReport(const std::vector<std::uint32_t>& resBlocks) {
    std::FILE* file = std::tmpfile();
    printReport(resBlocks.data(), file);
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    const std::size_t read = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    text.resize(read);
    return text;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        lines.push_back(line);
    return lines;
}

TEST(Report, IsTheThreeRowsOfEachItemInOrderByteForByte) {
    std::ostringstream expected;
    expected << std::uppercase << std::hex << std::setfill('0');
    for (std::size_t i = 0; i < 64; ++i) {
        expected << "\nBlock " << std::dec << i << std::hex << "\n";
        for (std::size_t r = 0; r < 3; ++r) {
            expected << "res_" << r << "  ";
            for (std::size_t w = 0; w < 16; ++w)
                expected << "0x" << std::setw(8) << knownWord(r, i, w) << ' ';
            expected << '\n';
        }
    }
    EXPECT_EQ(printedReport(knownResBlocks()), expected.str());
}

TEST(Report, LinesHaveTheirFixedShape) {
    const std::string text = printedReport(knownResBlocks());
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_EQ(lines.size(), 320u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "Block 0");
    EXPECT_EQ(lines[2],
              "res_0  0x00000000 0x000000FF 0xABCDEF12 0x00000003 0x00000004 0x00000005 0x00000006 0x00000007 "
              "0x00000008 0x00000009 0x0000000A 0x0000000B 0x0000000C 0x0000000D 0x0000000E 0x0000000F ");
    EXPECT_EQ(lines[316], "Block 63");
    EXPECT_EQ(lines[319],
              "res_2  0x00000000 0x000000FF 0xABCDEF12 0x203F0003 0x203F0004 0x203F0005 0x203F0006 0x203F0007 "
              "0x203F0008 0x203F0009 0x203F000A 0x203F000B 0x203F000C 0x203F000D 0x203F000E 0x203F000F ");
    for (std::size_t item = 0; item < 64; ++item) {
        const std::size_t first = item * 5;
        EXPECT_EQ(lines[first], "") << "line " << first;
        EXPECT_EQ(lines[first + 1], "Block " + std::to_string(item));
        for (std::size_t r = 0; r < 3; ++r) {
            const std::string& row = lines[first + 2 + r];
            EXPECT_EQ(row.size(), 183u) << "line " << first + 2 + r;
            EXPECT_EQ(row.substr(0, 7), "res_" + std::to_string(r) + "  ");
            EXPECT_EQ(row.back(), ' ');
        }
    }
}

}  // namespace
