// "kernels.cl" files that nobody means to write: tens of megabytes, random
// bytes, NUL bytes around the kernels, a symbolic link that loops. Each run
// ends on a known road, with its exit status, standard output and diagnostic,
// and never crashes or hangs.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "expected_output.h"
#include "kernel_variants.h"
#include "standin_tool.h"

namespace e2e {
namespace {

using testproc::TempDir;

// The same bytes on every run: the generator's own output, not a distribution's.
std::string randomBytes(std::size_t count, bool withNul) {
    std::mt19937 generator(20240611u);
    std::string bytes;
    bytes.reserve(count);
    while (bytes.size() < count) {
        const char byte = static_cast<char>(generator() & 0xFFu);
        if (byte != '\0' || withNul) bytes += byte;
    }
    return bytes;
}

// 40 MiB of comment lines, then the sample kernels: the kernels exist only if
// the whole text reaches the compiler.
std::string fortyMegabytesOfCommentThenKernels() {
    const std::string line = "// " + std::string(76, '#') + "\n";
    std::string text;
    text.reserve(40u << 20);
    while (text.size() + line.size() <= (40u << 20))
        text += line;
    return text + sampleKernels();
}

enum class Road {
    Report,        // the report and the prompt, status 0
    BuildFailure,  // "Compiling OpenCl", "Error building: " and a log, status 1
    NoSource,      // nothing on standard output, status 1
};

struct HostileCase {
    const char* name;
    void (*prepare)(const TempDir&);
    Road road;
    Row init1Row;
    Row init2Row;
    std::vector<std::string> stderrHolds;      // each on standard error
    unsigned long long addressSpaceLimit = 0;  // the tool's RLIMIT_AS, when not 0
};

// A file of `size` bytes that are all NUL and take no room on disk.
void writeSparse(const TempDir& dir, off_t size) {
    dir.write("kernels.cl", "");
    if (::truncate(dir.file("kernels.cl").c_str(), size) != 0) perror("truncate");
}

// AddressSanitizer reserves terabytes of address space for its shadow memory,
// so a sanitized tool cannot start under a bounded address space.
#if defined(__SANITIZE_ADDRESS__)
constexpr unsigned long long kBoundedAddressSpace = 0;
#else
constexpr unsigned long long kBoundedAddressSpace = 4ull << 30;
#endif

constexpr off_t kSourceLimit = off_t{256} << 20;
constexpr const char* kTooLarge = "kernelcheck: cannot read kernels.cl: larger than 256 MiB";

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

const HostileCase hostileCases[] = {
    {"FortyMegabytesOfCommentThenKernels",
     [](const TempDir& dir) { dir.write("kernels.cl", fortyMegabytesOfCommentThenKernels()); },
     Road::Report,
     Row::Reference,
     Row::Reference,
     {"Init1: 64 of 64 items match", "Init2: 64 of 64 items match"}},
    // Every byte value but NUL, so the compiler reads all of it.
    {"RandomBytes",
     [](const TempDir& dir) { dir.write("kernels.cl", randomBytes(64 << 10, false)); },
     Road::BuildFailure,
     Row::Zeros,
     Row::Zeros,
     {"clBuildProgram failed: CL_BUILD_PROGRAM_FAILURE (-11)"}},
    // The tool passes the whole text and its length; the compiler stops at the
    // first NUL, so the junk after it is never compiled.
    {"KernelsThenNulThenRandomBytes",
     [](const TempDir& dir) {
         dir.write("kernels.cl", sampleKernels() + std::string(1, '\0') + randomBytes(64 << 10, true));
     },
     Road::Report,
     Row::Reference,
     Row::Reference,
     {"Init1: 64 of 64 items match", "Init2: 64 of 64 items match"}},
    // The compiler sees an empty text, which builds and holds no kernel.
    {"NulThenKernels",
     [](const TempDir& dir) { dir.write("kernels.cl", std::string(1, '\0') + sampleKernels()); },
     Road::Report,
     Row::Zeros,
     Row::Zeros,
     {"clCreateKernel (Init1) failed: CL_INVALID_KERNEL_NAME",
      "clCreateKernel (Init2) failed: CL_INVALID_KERNEL_NAME"}},
    {"SymbolicLinkLoop",
     [](const TempDir& dir) {
         if (symlink("kernels.cl", dir.file("kernels.cl").c_str()) != 0) perror("symlink");
     },
     Road::NoSource,
     Row::Zeros,
     Row::Zeros,
     {"kernelcheck: cannot read kernels.cl: Too many levels of symbolic links"}},
    // A source that never ends is refused at the size limit, well inside an
    // address space of 4 GiB: a reader without a limit would fail the test
    // (std::bad_alloc, status 134) rather than take the machine's memory.
    {"LinkToDevZero",
     [](const TempDir& dir) {
         if (symlink("/dev/zero", dir.file("kernels.cl").c_str()) != 0) perror("symlink");
     },
     Road::NoSource,
     Row::Zeros,
     Row::Zeros,
     {kTooLarge},
     kBoundedAddressSpace},
    {"SparseFileJustOverTheLimit",
     [](const TempDir& dir) { writeSparse(dir, kSourceLimit + 1); },
     Road::NoSource,
     Row::Zeros,
     Row::Zeros,
     {kTooLarge}},
    // The largest source read: all NUL bytes, so the compiler sees an empty
    // program with no kernels in it.
    {"SparseFileAtTheLimit",
     [](const TempDir& dir) { writeSparse(dir, kSourceLimit); },
     Road::Report,
     Row::Zeros,
     Row::Zeros,
     {"clCreateKernel (Init1) failed: CL_INVALID_KERNEL_NAME",
      "clCreateKernel (Init2) failed: CL_INVALID_KERNEL_NAME"}},
    // A named pipe is read until its writer closes it.
    {"NamedPipeWithAWriter",
     [](const TempDir& dir) {
         if (::mkfifo(dir.file("kernels.cl").c_str(), 0600) != 0) perror("mkfifo");
         std::thread([path = dir.file("kernels.cl")] {
             std::FILE* fifo = std::fopen(path.c_str(), "w");
             if (fifo == nullptr) return;
             const std::string text = sampleKernels();
             std::fwrite(text.data(), 1, text.size(), fifo);
             std::fclose(fifo);
         }).detach();
     },
     Road::Report,
     Row::Reference,
     Row::Reference,
     {"Init1: 64 of 64 items match", "Init2: 64 of 64 items match"}},
};

class HostileSource : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileSource, EndsOnItsRoadWithoutCrashOrHang) {
    const HostileCase& c = GetParam();
    TempDir dir;
    c.prepare(dir);

    testproc::Launch launch = toolLaunch(dir);
    launch.addressSpaceLimit = c.addressSpaceLimit;
    const testproc::Outcome run = testproc::runToEnd(launch, std::chrono::seconds(180));

    ASSERT_TRUE(run.exited) << describe(run);
    switch (c.road) {
        case Road::Report:
            EXPECT_EQ(run.exitStatus, 0);
            EXPECT_TRUE(run.out == reportRun({&referenceRow(), rowOf(c.init1Row), rowOf(c.init2Row)}))
                << "standard output differs from the expected report\n"
                << describe(run);
            break;
        case Road::BuildFailure:
            EXPECT_EQ(run.exitStatus, 1);
            EXPECT_EQ(run.out.rfind(buildFailurePrefix, 0), 0u) << run.out.substr(0, 400);
            EXPECT_GT(run.out.size(), std::string(buildFailurePrefix).size() + 1) << "no build log was printed";
            EXPECT_EQ(run.out.back(), '\n');
            EXPECT_EQ(run.out.find("Press any key"), std::string::npos);
            break;
        case Road::NoSource:
            EXPECT_EQ(run.exitStatus, 1);
            EXPECT_EQ(run.out, "");
            break;
    }
    for (const std::string& text : c.stderrHolds) {
        EXPECT_NE(run.err.find(text), std::string::npos) << "standard error lacks \"" << text << "\"\n" << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(OnStandin, HostileSource, ::testing::ValuesIn(hostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A report that cannot be written (here to /dev/full, as on a full disk) is a
// failure, said on standard error after the closing read; on the failed-build
// road the status is 1 either way, and the reason is said all the same.
struct FullOutputCase {
    const char* name;
    std::string (*source)();
};

void PrintTo(const FullOutputCase& c, std::ostream* os) {
    *os << c.name;
}

class FullOutput : public ::testing::TestWithParam<FullOutputCase> {};

TEST_P(FullOutput, EndsWithStatus1AndSaysWhy) {
    TempDir dir;
    dir.write("kernels.cl", GetParam().source());
    testproc::Launch launch = toolLaunch(dir);
    launch.stdoutPath = "/dev/full";

    const testproc::Outcome run = testproc::runToEnd(launch, std::chrono::seconds(180));

    ASSERT_TRUE(run.exited) << describe(run);
    EXPECT_EQ(run.exitStatus, 1);
    const std::string lastLine = "kernelcheck: cannot write the report: No space left on device\n";
    ASSERT_GE(run.err.size(), lastLine.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - lastLine.size()), lastLine) << run.err;
}

INSTANTIATE_TEST_SUITE_P(OnStandin, FullOutput,
                         ::testing::Values(FullOutputCase{"Report", sampleKernels},
                                           FullOutputCase{"FailedBuild", withCompilerWarning}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
