// One whole run of the tool with the sample kernels on the stand-in platform,
// under valgrind's memcheck: no invalid access and no memory the tool loses.
// Suppressions (tests/valgrind/memcheck.supp) cover the dynamic loader, PoCL and
// LLVM only, each with its reason.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "expected_output.h"
#include "kernel_variants.h"
#include "standin_tool.h"

namespace e2e {
namespace {

const std::string valgrind = VALGRIND_EXECUTABLE;

constexpr int kErrorStatus = 99;  // valgrind's exit status when it found errors

// The tool under valgrind with `valgrindArgs`, in `dir`, on the stand-in platform.
// The CPU that valgrind presents has no AVX-512, so this run also shows that
// the sample kernels build under "-Werror" on such CPU devices, where clang
// warns about 512-bit vectors passed by value.
testproc::Outcome runUnderValgrind(const testproc::TempDir& dir, std::vector<std::string> valgrindArgs) {
    testproc::Launch launch = toolLaunch(dir);
    valgrindArgs.push_back(toolPath());
    launch.argv = {valgrind};
    launch.argv.insert(launch.argv.end(), valgrindArgs.begin(), valgrindArgs.end());
    return testproc::runToEnd(launch, std::chrono::seconds(600));
}

TEST(UnderMemcheck, TheSampleRunHasNoInvalidAccessAndLosesNoMemory) {
    testproc::TempDir dir;
    dir.write("kernels.cl", sampleKernels());

    // PoCL caches compiled kernels per CPU. A first run under valgrind without
    // instrumentation compiles them for the CPU valgrind presents, so that the
    // instrumented run finds them and does not compile under memcheck, which
    // takes minutes.
    const testproc::Outcome warmUp = runUnderValgrind(dir, {"--tool=none", "--log-file=" + dir.file("warm-up.log")});
    ASSERT_TRUE(warmUp.exited && warmUp.exitStatus == 0)
        << describe(warmUp) << testproc::readFile(dir.file("warm-up.log"));

    const std::string log = dir.file("memcheck.log");
    const testproc::Outcome run = runUnderValgrind(
        dir, {"--tool=memcheck", "--leak-check=full", "--errors-for-leak-kinds=definite", "--show-leak-kinds=definite",
              "--num-callers=40", "--error-exitcode=" + std::to_string(kErrorStatus),
              "--suppressions=" VALGRIND_SUPPRESSIONS, "--log-file=" + log});

    ASSERT_TRUE(run.exited) << describe(run);
    EXPECT_EQ(run.exitStatus, 0) << (run.exitStatus == kErrorStatus ? "memcheck found errors" : "") << "\n"
                                 << testproc::readFile(log);
    EXPECT_TRUE(run.out == reportRun({&referenceRow(), &referenceRow(), &referenceRow()}))
        << "the run under memcheck did not print the sample kernels' report\n"
        << describe(run);
    EXPECT_NE(testproc::readFile(log).find("ERROR SUMMARY: 0 errors"), std::string::npos) << testproc::readFile(log);
}

}  // namespace
}  // namespace e2e
