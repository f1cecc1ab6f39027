// The tool's one-key waits when no key can come: standard input closed (no file
// descriptor 0 at all) or already at its end. On each road that waits, the read
// returns at once and the run ends with that road's status and output.

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "expected_output.h"
#include "kernel_variants.h"
#include "standin_tool.h"

namespace e2e {
namespace {

using testproc::TempDir;

// A wait that did not return at once would hold the run until this limit; a
// whole run, a first build included, takes a few seconds.
constexpr std::chrono::seconds kLimit{120};

enum class Stdin { Closed, AtEnd };
enum class Road { Report, BuildFailure, UnreadableSource };

const char* nameOf(Stdin input) {
    return input == Stdin::Closed ? "InputClosed" : "InputAtEnd";
}

const char* nameOf(Road road) {
    switch (road) {
        case Road::Report:
            return "Report";
        case Road::BuildFailure:
            return "BuildFailure";
        case Road::UnreadableSource:
            return "UnreadableSource";
    }
    return "?";
}

void PrintTo(Stdin input, std::ostream* os) {
    *os << nameOf(input);
}
void PrintTo(Road road, std::ostream* os) {
    *os << nameOf(road);
}

void prepare(Road road, const TempDir& dir) {
    if (road == Road::Report) dir.write("kernels.cl", sampleKernels());
    if (road == Road::BuildFailure) dir.write("kernels.cl", withCompilerWarning());
    // UnreadableSource: no kernels.cl at all.
}

class EndWithoutAKey : public ::testing::TestWithParam<std::tuple<Stdin, Road>> {};

TEST_P(EndWithoutAKey, ReturnsAtOnceWithTheRoadsStatusAndOutput) {
    const auto [input, road] = GetParam();
    TempDir dir;
    prepare(road, dir);

    const testproc::Outcome run = testproc::runToEnd(
        toolLaunch(dir, {}, input == Stdin::Closed ? testproc::Input::Closed : testproc::Input::AtEnd), kLimit);

    ASSERT_FALSE(run.timedOut) << "the tool waited for a key that cannot come\n" << describe(run);
    ASSERT_TRUE(run.exited) << describe(run);
    switch (road) {
        case Road::Report:
            EXPECT_EQ(run.exitStatus, 0);
            EXPECT_TRUE(run.out == reportRun({&referenceRow(), &referenceRow(), &referenceRow()}))
                << "standard output is not the report and prompt\n"
                << describe(run);
            break;
        case Road::BuildFailure:
            EXPECT_EQ(run.exitStatus, 1);
            EXPECT_EQ(run.out.rfind(buildFailurePrefix, 0), 0u) << run.out;
            EXPECT_EQ(run.out.find("Press any key"), std::string::npos) << run.out;
            EXPECT_NE(run.err.find("clBuildProgram failed: CL_BUILD_PROGRAM_FAILURE"), std::string::npos) << run.err;
            break;
        case Road::UnreadableSource:
            EXPECT_EQ(run.exitStatus, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_NE(run.err.find("kernelcheck: cannot read kernels.cl: No such file or directory"), std::string::npos)
                << run.err;
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(OnStandin, EndWithoutAKey,
                         ::testing::Combine(::testing::Values(Stdin::Closed, Stdin::AtEnd),
                                            ::testing::Values(Road::Report, Road::BuildFailure,
                                                              Road::UnreadableSource)),
                         [](const auto& info) {
                             return std::string(nameOf(std::get<0>(info.param))) + "_" +
                                    nameOf(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace e2e
