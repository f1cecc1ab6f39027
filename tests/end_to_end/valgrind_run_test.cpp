// One whole run of the tool with the sample kernels on the stand-in platform,
// under valgrind's memcheck: no invalid access and no memory the tool loses.
// Suppressions (tests/valgrind/memcheck.supp) cover the dynamic loader, PoCL and
// LLVM only, each with its reason.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "expected_output.h"
#include "kernel_variants.h"
#include "scratch_dir.h"
#include "tool_process.h"

namespace e2e {
namespace {

const std::string tool = KERNELCHECK_TOOL;
const std::string valgrind = VALGRIND_EXECUTABLE;

constexpr int kErrorStatus = 99;  // valgrind's exit status when it found errors

// The CPU that valgrind presents has no AVX-512, so this run also shows that
// the sample kernels build under "-Werror" on such CPU devices, where clang
// warns about 512-bit vectors passed by value.
const std::vector<std::pair<std::string, std::string>> environment = {
    {"OCL_ICD_VENDORS", STANDIN_PLATFORM_VENDORS_DIR},
    {"OCL_ICD_PLATFORM_SORT", "none"},
};

std::string fileText(const std::string& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(UnderMemcheck, TheSampleRunHasNoInvalidAccessAndLosesNoMemory) {
    ScratchDir dir;
    dir.write("kernels.cl", sampleKernels());

    // PoCL caches compiled kernels per CPU. A first run under valgrind without
    // instrumentation compiles them for the CPU valgrind presents, so that the
    // instrumented run finds them and does not compile under memcheck, which
    // takes minutes.
    const RunResult warmUp = runTool(valgrind, {dir.path(),
                                                {"--tool=none", "--log-file=" + dir.file("warm-up.log"), tool},
                                                environment,
                                                Input::AtEnd,
                                                std::chrono::seconds(600)});
    ASSERT_TRUE(warmUp.exited && warmUp.exitStatus == 0) << describe(warmUp) << fileText(dir.file("warm-up.log"));

    const std::string log = dir.file("memcheck.log");
    const RunResult run = runTool(valgrind, {dir.path(),
                                             {"--tool=memcheck", "--leak-check=full", "--errors-for-leak-kinds=definite",
                                              "--show-leak-kinds=definite", "--num-callers=40",
                                              "--error-exitcode=" + std::to_string(kErrorStatus),
                                              "--suppressions=" VALGRIND_SUPPRESSIONS, "--log-file=" + log, tool},
                                             environment,
                                             Input::AtEnd,
                                             std::chrono::seconds(600)});

    ASSERT_TRUE(run.exited) << describe(run);
    EXPECT_EQ(run.exitStatus, 0) << (run.exitStatus == kErrorStatus ? "memcheck found errors" : "") << "\n"
                                 << fileText(log);
    EXPECT_TRUE(run.out == reportRun({&referenceRow(), &referenceRow(), &referenceRow()}))
        << "the run under memcheck did not print the sample kernels' report\n" << describe(run);
    EXPECT_NE(fileText(log).find("ERROR SUMMARY: 0 errors"), std::string::npos) << fileText(log);
}

}  // namespace
}  // namespace e2e
