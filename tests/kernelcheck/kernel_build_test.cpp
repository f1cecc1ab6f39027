// The way from "kernels.cl" to the two kernels, on a build that succeeds.
// (A failed build ends the process; run_roads_test.cpp covers it.)

#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <string>
#include <vector>

#include "kernelcheck/device_setup.h"
#include "kernelcheck/kernel_build.h"
#include "run_fixture.h"

using namespace kernelcheck;

namespace {

using std::string_literals::operator""s;

struct SourceCase {
    const char* label;
    std::string text;
};

void PrintTo(const SourceCase& c, std::ostream* out) {
    *out << c.label;
}

const SourceCase kSourceCases[] = {
    {"Plain", "__kernel void Init1(__global uint* out) { out[0] = 1; }\n"},
    {"NulBytesInside", "__kernel void Init1() {}\n\0\0// after the NULs\n\0"s},
    {"CrLfLineEnds", "// one\r\n// two\r\n__kernel void Init1() {}\r\n"},
    {"NoLineEndAtTheEnd", "__kernel void Init1() {}"},
    {"Empty", ""},
    {"LargerThanOneReadChunk", std::string(200000, 'x') + "\n"},
};

class SourceToProgram : public InKernelsDirectory, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(SourceToProgram, ReachesTheProgramWholeThroughOnePointerIntoStrSource) {
    const SourceCase& c = GetParam();
    writeSource(c.text);
    fakecl::reset(fakecl::Script{});

    RunObjects run;
    setupDevice(run.platforms, run.defDevice, run.context, run.queue);
    ::testing::internal::CaptureStdout();
    buildKernels(run.context, run.defDevice, run.strSource, run.sources, run.program, run.kernelInit1, run.kernelInit2);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Compiling OpenCl\n");

    EXPECT_EQ(run.strSource, c.text);
    ASSERT_EQ(run.sources.size(), 1u);
    EXPECT_EQ(run.sources[0].first, run.strSource.c_str());
    EXPECT_EQ(run.sources[0].second, c.text.size());

    const auto created = fakecl::callsTo("clCreateProgramWithSource");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].arg("context"), "context#1");
    EXPECT_EQ(created[0].arg("count"), "1");
    char pointer[32];
    std::snprintf(pointer, sizeof pointer, "%p", static_cast<const void*>(run.strSource.c_str()));
    EXPECT_EQ(created[0].arg("strings[0]"), pointer);
    EXPECT_EQ(created[0].arg("lengths[0]"), std::to_string(c.text.size()));
    EXPECT_EQ(created[0].arg("text"), c.text);
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceToProgram, ::testing::ValuesIn(kSourceCases),
                         [](const auto& info) { return std::string(info.param.label); });

class ProgramBuild : public InKernelsDirectory {};

TEST_F(ProgramBuild, BuildsForTheChosenDeviceAloneWithTheFixedOptionsThenMakesBothKernels) {
    fakecl::reset(fakecl::Script{});
    {
        RunObjects run;
        setupDevice(run.platforms, run.defDevice, run.context, run.queue);
        ::testing::internal::CaptureStdout();
        buildKernels(run.context, run.defDevice, run.strSource, run.sources, run.program, run.kernelInit1,
                     run.kernelInit2);
        ::testing::internal::GetCapturedStdout();

        const auto builds = fakecl::callsTo("clBuildProgram");
        ASSERT_EQ(builds.size(), 1u);
        EXPECT_EQ(builds[0].arg("program"), "program#1");
        EXPECT_EQ(builds[0].arg("num_devices"), "1");
        EXPECT_EQ(builds[0].arg("device_list"), "device#1");
        EXPECT_EQ(builds[0].arg("options"), "-cl-std=CL2.0 -Werror");
        EXPECT_EQ(builds[0].arg("pfn_notify"), "null");
        EXPECT_EQ(builds[0].arg("user_data"), "null");
        EXPECT_TRUE(fakecl::callsTo("clGetProgramBuildInfo").empty());

        const auto kernels = fakecl::callsTo("clCreateKernel");
        ASSERT_EQ(kernels.size(), 2u);
        EXPECT_EQ(kernels[0].arg("kernel_name"), "Init1");
        EXPECT_EQ(kernels[1].arg("kernel_name"), "Init2");
        EXPECT_EQ(fakecl::nameOf(run.kernelInit1()), "kernel#1");
        EXPECT_EQ(fakecl::nameOf(run.kernelInit2()), "kernel#2");
    }
    EXPECT_EQ(fakecl::referenceProblems(fakecl::lifeEvents()), std::vector<std::string>{});
}

struct MissingKernelCase {
    const char* label;
    std::vector<std::string> kernelsInSource;
    bool init1Made;
    bool init2Made;
    const char* stderrText;
};

void PrintTo(const MissingKernelCase& c, std::ostream* out) {
    *out << c.label;
}

const MissingKernelCase kMissingKernelCases[] = {
    {"Init2Missing",
     {"Init1"},
     true,
     false,
     "kernelcheck: clCreateKernel (Init2) failed: CL_INVALID_KERNEL_NAME (-46)\n"},
    {"Init1Missing",
     {"Init2"},
     false,
     true,
     "kernelcheck: clCreateKernel (Init1) failed: CL_INVALID_KERNEL_NAME (-46)\n"},
    {"BothMissing",
     {},
     false,
     false,
     "kernelcheck: clCreateKernel (Init1) failed: CL_INVALID_KERNEL_NAME (-46)\n"
     "kernelcheck: clCreateKernel (Init2) failed: CL_INVALID_KERNEL_NAME (-46)\n"},
};

class MissingKernel : public InKernelsDirectory, public ::testing::WithParamInterface<MissingKernelCase> {};

TEST_P(MissingKernel, LeavesItsObjectEmptySaysSoAndGoesOn) {
    const MissingKernelCase& c = GetParam();
    fakecl::Script script;
    script.kernels.clear();
    for (const std::string& name : c.kernelsInSource)
        script.kernels.push_back({name, {}});
    fakecl::reset(script);

    RunObjects run;
    setupDevice(run.platforms, run.defDevice, run.context, run.queue);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    buildKernels(run.context, run.defDevice, run.strSource, run.sources, run.program, run.kernelInit1, run.kernelInit2);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Compiling OpenCl\n");

    EXPECT_EQ(run.kernelInit1() != nullptr, c.init1Made);
    EXPECT_EQ(run.kernelInit2() != nullptr, c.init2Made);
    EXPECT_EQ(errors, c.stderrText);
}

INSTANTIATE_TEST_SUITE_P(Kernels, MissingKernel, ::testing::ValuesIn(kMissingKernelCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
