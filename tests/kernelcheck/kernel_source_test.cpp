// Reading "kernels.cl": the bytes as they are, and a reason when it cannot be read.

#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "opencl_host/source_file.h"
#include "temp_dir.h"

namespace {

using std::string_literals::operator""s;

struct ReadableCase {
    const char* label;
    std::string bytes;
};

void PrintTo(const ReadableCase& c, std::ostream* out) {
    *out << c.label;
}

const ReadableCase kReadableCases[] = {
    {"Text", "__kernel void Init1() {}\n"},
    {"NulBytes", "a\0b\0\0c"s},
    {"CrLfKept", "line one\r\nline two\r\n"},
    {"Empty", ""},
    {"AllByteValues",
     [] {
         std::string all;
         for (int b = 0; b < 256; ++b)
             all += static_cast<char>(b);
         return all;
     }()},
    // Crosses the boundaries of the reader's 64 KiB chunks.
    {"SeveralChunks",
     [] {
         std::string text;
         for (int i = 0; text.size() < 200000; ++i)
             text += std::to_string(i) + "\n";
         return text;
     }()},
};

class ReadableSource : public ::testing::TestWithParam<ReadableCase> {};

TEST_P(ReadableSource, ComesBackByteForByte) {
    testproc::TempDir dir;
    dir.write("kernels.cl", GetParam().bytes);
    std::string text = "left over";
    std::string reason;
    ASSERT_TRUE(opencl_host::readSourceFile(dir.file("kernels.cl"), text, reason)) << reason;
    EXPECT_EQ(text, GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Contents, ReadableSource, ::testing::ValuesIn(kReadableCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ReadOnlySource, IsReadBecauseTheFileIsOpenedForReadingOnly) {
    testproc::TempDir dir;
    dir.write("kernels.cl", "__kernel void Init1() {}\n");
    ASSERT_EQ(::chmod(dir.file("kernels.cl").c_str(), 0444), 0);
    std::string text, reason;
    EXPECT_TRUE(opencl_host::readSourceFile(dir.file("kernels.cl"), text, reason)) << reason;
    EXPECT_EQ(text, "__kernel void Init1() {}\n");

    // A 0444 file is still writable for root, who runs CI; this sysfs file
    // cannot be opened for writing even by root.
    const char* const unwritable = "/sys/devices/system/cpu/online";
    if (::access(unwritable, R_OK) != 0) GTEST_SKIP() << unwritable << " is not there to show it for root";
    EXPECT_TRUE(opencl_host::readSourceFile(unwritable, text, reason)) << reason;
    EXPECT_FALSE(text.empty());
}

struct UnreadableCase {
    const char* label;
    void (*make)(const testproc::TempDir& dir);
    const char* reason;
};

void PrintTo(const UnreadableCase& c, std::ostream* out) {
    *out << c.label;
}

const UnreadableCase kUnreadableCases[] = {
    {"Missing", [](const testproc::TempDir&) {}, "No such file or directory"},
    {"Directory", [](const testproc::TempDir& dir) { std::filesystem::create_directory(dir.file("kernels.cl")); },
     "Is a directory"},
    {"DanglingLink",
     [](const testproc::TempDir& dir) { std::filesystem::create_symlink(dir.file("gone.cl"), dir.file("kernels.cl")); },
     "No such file or directory"},
};

class UnreadableSource : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableSource, FailsWithTheSystemsReasonAndLeavesTheTextAlone) {
    testproc::TempDir dir;
    GetParam().make(dir);
    std::string text = "untouched";
    std::string reason;
    EXPECT_FALSE(opencl_host::readSourceFile(dir.file("kernels.cl"), text, reason));
    EXPECT_EQ(reason, GetParam().reason);
    EXPECT_EQ(text, "untouched");
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableSource, ::testing::ValuesIn(kUnreadableCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
