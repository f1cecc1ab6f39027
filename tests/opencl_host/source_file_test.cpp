// Reading an OpenCL C source file: the bytes as they are, and a reason when it cannot be read.

#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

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

// The size limit: a source larger than the limit is refused with that reason,
// whether the file tells its size (a regular file, sparse or not) or must be
// read to find out (a device that never ends); a pipe is read to its end.
struct SizeLimitCase {
    const char* label;
    std::size_t limit;
    std::function<void(const testproc::TempDir&)> make;
    bool readable;
    std::size_t expectedLength;  // when readable
    const char* reason;          // when not
};

void PrintTo(const SizeLimitCase& c, std::ostream* out) {
    *out << c.label;
}

void makeSparse(const testproc::TempDir& dir, off_t size) {
    dir.write("kernels.cl", "");
    ASSERT_EQ(::truncate(dir.file("kernels.cl").c_str(), size), 0);
}

const SizeLimitCase kSizeLimitCases[] = {
    {"AtTheLimit", 100, [](const testproc::TempDir& dir) { dir.write("kernels.cl", std::string(100, 'k')); }, true, 100,
     ""},
    {"OneByteOver", 100, [](const testproc::TempDir& dir) { dir.write("kernels.cl", std::string(101, 'k')); }, false, 0,
     "larger than 100 bytes"},
    {"EndlessDevice", std::size_t{1} << 20,
     [](const testproc::TempDir& dir) { std::filesystem::create_symlink("/dev/zero", dir.file("kernels.cl")); }, false,
     0, "larger than 1 MiB"},
    {"SparseFileOverTheDefault", opencl_host::kMaxSourceBytes,
     [](const testproc::TempDir& dir) { makeSparse(dir, (off_t{256} << 20) + 1); }, false, 0, "larger than 256 MiB"},
};

class SourceSizeLimit : public ::testing::TestWithParam<SizeLimitCase> {};

TEST_P(SourceSizeLimit, RefusesWhatIsLargerThanTheLimit) {
    const SizeLimitCase& c = GetParam();
    testproc::TempDir dir;
    c.make(dir);
    std::string text = "untouched";
    std::string reason;
    const bool read = opencl_host::readSourceFile(dir.file("kernels.cl"), text, reason, c.limit);
    EXPECT_EQ(read, c.readable) << reason;
    if (c.readable) {
        EXPECT_EQ(text.size(), c.expectedLength);
    } else {
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(text, "untouched");
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SourceSizeLimit, ::testing::ValuesIn(kSizeLimitCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SourceFromAPipe, IsReadUntilItsWriterClosesIt) {
    testproc::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("kernels.cl").c_str(), 0600), 0);
    const std::string sent(300000, 'p');  // more than a pipe holds at once
    std::thread writer([&] {
        std::FILE* fifo = std::fopen(dir.file("kernels.cl").c_str(), "w");
        if (fifo == nullptr) return;
        std::fwrite(sent.data(), 1, sent.size(), fifo);
        std::fclose(fifo);
    });
    std::string text;
    std::string reason;
    const bool read = opencl_host::readSourceFile(dir.file("kernels.cl"), text, reason);
    writer.join();
    ASSERT_TRUE(read) << reason;
    EXPECT_EQ(text, sent);
}

}  // namespace
