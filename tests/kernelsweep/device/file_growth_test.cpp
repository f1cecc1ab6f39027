// What a file gained since an offset, read as a worker reads the device's log
// and its own redirected output after a launch step: from the offset on, all
// of a file started again, at most the cap, and through a descriptor or a path
// alike.

#include "kernelsweep/device/file_growth.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>

namespace kernelsweep {
namespace {

// A file in the temporary folder holding given bytes, removed at the end.
class GrowingFile : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/file_growth_XXXXXX";
        fd_ = mkstemp(name);
        ASSERT_GE(fd_, 0);
        path_ = name;
    }
    void TearDown() override {
        if (fd_ >= 0) close(fd_);
        unlink(path_.c_str());
    }
    void write(const std::string& bytes) {
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    int fd_ = -1;
    std::string path_;
};

// 200000 bytes that tell their positions apart, longer than one read.
std::string longText() {
    std::string text;
    for (int i = 0; text.size() < 200000; ++i)
        text += std::to_string(i) + ",";
    return text.substr(0, 200000);
}

struct Case {
    const char* name;
    std::uint64_t offset;
    std::size_t cap;
    std::size_t from, length;  // the expected bytes of longText()
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

class FileGrowth : public GrowingFile, public ::testing::WithParamInterface<Case> {};

TEST_P(FileGrowth, ReadsFromTheOffsetUpToTheCapByDescriptorAndByPath) {
    const Case& c = GetParam();
    const std::string text = longText();
    write(text);
    const std::string expected = text.substr(c.from, c.length);
    EXPECT_EQ(addedSince(fd_, c.offset, c.cap), expected);
    EXPECT_EQ(addedSince(path_, c.offset, c.cap), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, FileGrowth,
    ::testing::Values(Case{"from the offset to the end", 70000, kMaxGrowthBytes, 70000, 130000},
                      Case{"nothing added", 200000, kMaxGrowthBytes, 0, 0},
                      Case{"a file started again: all of it", 200001, kMaxGrowthBytes, 0, 200000},
                      Case{"capped within a read", 10, 100000, 10, 100000},
                      Case{"capped at a read's size", 0, 1 << 16, 0, 1 << 16},
                      Case{"capped by a few bytes", 199990, 4, 199990, 4}));

TEST_F(GrowingFile, AFileRemovedSinceIsStillReadThroughItsDescriptor) {
    write("before");
    const std::uint64_t start = fileSize(fd_);
    EXPECT_EQ(start, 6u);
    write(" and after");
    ASSERT_EQ(unlink(path_.c_str()), 0);
    EXPECT_EQ(addedSince(fd_, start), " and after");
    EXPECT_EQ(addedSince(path_, start), "") << "no file at the path any more";
    EXPECT_EQ(fileSize(path_), 0u);
}

}  // namespace
}  // namespace kernelsweep
