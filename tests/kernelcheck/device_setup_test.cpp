// Which platform and device the run picks, and what it asks of the others.

#include <gtest/gtest.h>

#include <ostream>

#include <set>
#include <string>
#include <vector>

#include "kernelcheck/device_setup.h"
#include "run_fixture.h"

using namespace kernelcheck;

namespace {

struct PlatformChoiceCase {
    const char* label;
    std::vector<fakecl::ScriptedPlatform> platforms;
    std::vector<fakecl::FailRule> failures;
    const char* chosenDevice;  // "" when no device may be chosen
    std::set<std::string> platformsAskedForDevices;
    const char* stderrLines;  // what the choice says, without the two lines of a run that found no device
};

void PrintTo(const PlatformChoiceCase& c, std::ostream* out) {
    *out << c.label;
}

// Devices are numbered across platforms in order, GPUs before CPUs.
const PlatformChoiceCase kPlatformChoiceCases[] = {
    {"LowerCase",
     {{"amd", 1, 0}},
     {},
     "device#1",
     {"platform#1"},
     R"(kernelcheck: platform "amd", device "Fake GPU")"
     "\n"},
    {"UpperCase",
     {{"AMD Accelerated Parallel Processing", 1, 0}},
     {},
     "device#1",
     {"platform#1"},
     R"(kernelcheck: platform "AMD Accelerated Parallel Processing", device "Fake GPU")"
     "\n"},
    {"MixedCaseAtTheEnd",
     {{"Radeon by aMd", 1, 0}},
     {},
     "device#1",
     {"platform#1"},
     R"(kernelcheck: platform "Radeon by aMd", device "Fake GPU")"
     "\n"},
    {"InsideALongerWord",
     {{"GAMDOLIN", 1, 0}},
     {},
     "device#1",
     {"platform#1"},
     R"(kernelcheck: platform "GAMDOLIN", device "Fake GPU")"
     "\n"},
    {"LettersSeparatedByABlank",
     {{"A MD", 1, 0}},
     {},
     "",
     {},
     "kernelcheck: no OpenCL platform name contains \"amd\"; platforms seen: "
     R"("A MD")"
     "\n"},
    {"LettersSeparatedByAHyphen",
     {{"Am-d", 1, 0}},
     {},
     "",
     {},
     "kernelcheck: no OpenCL platform name contains \"amd\"; platforms seen: "
     R"("Am-d")"
     "\n"},
    {"LettersOutOfOrder",
     {{"DMA engine", 1, 0}},
     {},
     "",
     {},
     "kernelcheck: no OpenCL platform name contains \"amd\"; platforms seen: "
     R"("DMA engine")"
     "\n"},
    // 0xC1 0xCD 0xC4 lose their top bit to "AMD" under a careless lower-casing.
    {"BytesAbove0x7FStayAsTheyAre",
     {{"\xC1\xCD\xC4", 1, 0}},
     {},
     "",
     {},
     "kernelcheck: no OpenCL platform name contains \"amd\"; platforms seen: \"\xC1\xCD\xC4\"\n"},
    {"BytesAbove0x7FAroundAMatch",
     {{"\xC3\x84 AMD \xE2\x84\xA2", 1, 0}},
     {},
     "device#1",
     {"platform#1"},
     "kernelcheck: platform \"\xC3\x84 AMD \xE2\x84\xA2\", device \"Fake GPU\"\n"},
    {"FirstOfTwoMatchingPlatforms",
     {{"AMD one", 1, 0}, {"AMD two", 1, 0}},
     {},
     "device#1",
     {"platform#1"},
     R"(kernelcheck: platform "AMD one", device "Fake GPU")"
     "\n"},
    {"FirstMatchWithoutAGpuEndsTheSearch",
     {{"AMD CPU only", 0, 1}, {"AMD with GPU", 1, 0}},
     {},
     "",
     {"platform#1"},
     R"(kernelcheck: platform "AMD CPU only" has no GPU device)"
     "\n"},
    {"NonMatchingPlatformWithAGpuIsNotAsked",
     {{"Portable Computing Language", 2, 0}, {"AMD", 1, 0}},
     {},
     "device#3",
     {"platform#2"},
     R"(kernelcheck: platform "AMD", device "Fake GPU")"
     "\n"},
    {"OnlyNonMatchingPlatforms",
     {{"NVIDIA CUDA", 2, 0}, {"Intel(R) OpenCL", 1, 1}},
     {},
     "",
     {},
     "kernelcheck: no OpenCL platform name contains \"amd\"; platforms seen: "
     R"("NVIDIA CUDA", "Intel(R) OpenCL")"
     "\n"},
    {"NoPlatformAtAll",
     {},
     {},
     "",
     {},
     "kernelcheck: clGetPlatformIDs failed: CL_PLATFORM_NOT_FOUND_KHR (-1001)\n"
     "kernelcheck: no OpenCL platform name contains \"amd\"; platforms seen: none\n"},
    {"FirstOfSeveralGpus",
     {{"AMD", 3, 0}},
     {},
     "device#1",
     {"platform#1"},
     R"(kernelcheck: platform "AMD", device "Fake GPU")"
     "\n"},
    {"PlatformWhoseNameCannotBeRead",
     {{"AMD unreadable", 1, 0}, {"AMD readable", 1, 0}},
     {{"clGetPlatformInfo", 1, CL_INVALID_PLATFORM}},
     "device#2",
     {"platform#2"},
     "kernelcheck: clGetPlatformInfo (CL_PLATFORM_NAME) failed: CL_INVALID_PLATFORM (-32)\n"
     R"(kernelcheck: platform "AMD readable", device "Fake GPU")"
     "\n"},
    {"PlatformListFails",
     {{"AMD", 1, 0}},
     {{"clGetPlatformIDs", 1, CL_OUT_OF_HOST_MEMORY}},
     "",
     {},
     "kernelcheck: clGetPlatformIDs failed: CL_OUT_OF_HOST_MEMORY (-6)\n"
     "kernelcheck: no OpenCL platform name contains \"amd\"; platforms seen: none\n"},
    {"GpuListFails",
     {{"AMD", 1, 0}},
     {{"clGetDeviceIDs", 1, CL_OUT_OF_RESOURCES}},
     "",
     {"platform#1"},
     "kernelcheck: clGetDeviceIDs (CL_DEVICE_TYPE_GPU) failed: CL_OUT_OF_RESOURCES (-5)\n"
     "kernelcheck: platform \"AMD\" has no GPU device\n"},
};

class PlatformChoice : public ::testing::TestWithParam<PlatformChoiceCase> {};

TEST_P(PlatformChoice, PicksTheFirstGpuOfTheFirstMatchingPlatformOnly) {
    const PlatformChoiceCase& c = GetParam();
    fakecl::Script script;
    script.platforms = c.platforms;
    script.failures = c.failures;
    fakecl::reset(script);

    std::string errors;
    {
        RunObjects run;
        ::testing::internal::CaptureStderr();
        setupDevice(run.platforms, run.defDevice, run.context, run.queue);
        errors = ::testing::internal::GetCapturedStderr();

        const bool chosen = *c.chosenDevice != '\0';
        EXPECT_EQ(fakecl::nameOf(run.defDevice()), chosen ? c.chosenDevice : "null");

        std::set<std::string> asked;
        for (const fakecl::Call& call : fakecl::callsTo("clGetDeviceIDs")) {
            asked.insert(call.arg("platform"));
            EXPECT_EQ(call.arg("device_type"), "CL_DEVICE_TYPE_GPU");
        }
        EXPECT_EQ(asked, c.platformsAskedForDevices);

        const auto contexts = fakecl::callsTo("clCreateContext");
        const auto queues = fakecl::callsTo("clCreateCommandQueue");
        if (chosen) {
            ASSERT_EQ(contexts.size(), 1u);
            EXPECT_EQ(contexts[0].arg("num_devices"), "1");
            EXPECT_EQ(contexts[0].arg("devices"), c.chosenDevice);
            EXPECT_EQ(contexts[0].arg("properties"), "null");
            EXPECT_EQ(contexts[0].arg("pfn_notify"), "null");
            EXPECT_EQ(contexts[0].arg("user_data"), "null");
            EXPECT_EQ(fakecl::nameOf(run.context()), "context#1");
            ASSERT_EQ(queues.size(), 1u);
            EXPECT_EQ(queues[0].arg("context"), "context#1");
            EXPECT_EQ(queues[0].arg("device"), c.chosenDevice);
            EXPECT_EQ(queues[0].arg("properties"), "0");
            EXPECT_EQ(fakecl::nameOf(run.queue()), "queue#1");
        } else {
            EXPECT_TRUE(contexts.empty());
            EXPECT_TRUE(queues.empty());
            EXPECT_EQ(run.context(), nullptr);
            EXPECT_EQ(run.queue(), nullptr);
        }
        EXPECT_EQ(callsOnBadHandles(fakecl::calls()), std::vector<std::string>{});
    }
    EXPECT_EQ(fakecl::referenceProblems(fakecl::lifeEvents()), std::vector<std::string>{});
    const std::string noDevice = *c.chosenDevice != '\0' ? ""
                                                         : "kernelcheck: no device; context not created\n"
                                                           "kernelcheck: no context; command queue not created\n";
    EXPECT_EQ(errors, c.stderrLines + noDevice);
}

INSTANTIATE_TEST_SUITE_P(Names, PlatformChoice, ::testing::ValuesIn(kPlatformChoiceCases),
                         [](const auto& info) { return std::string(info.param.label); });

struct CreationFailureCase {
    const char* label;
    fakecl::FailRule failure;
    bool contextMade;
    const char* stderrLines;  // after the line naming the platform and device
};

void PrintTo(const CreationFailureCase& c, std::ostream* out) {
    *out << c.label;
}

const CreationFailureCase kCreationFailureCases[] = {
    {"Context",
     {"clCreateContext", 1, CL_OUT_OF_HOST_MEMORY},
     false,
     "kernelcheck: clCreateContext failed: CL_OUT_OF_HOST_MEMORY (-6)\nkernelcheck: no context; command queue not "
     "created\n"},
    {"Queue",
     {"clCreateCommandQueue", 1, CL_INVALID_QUEUE_PROPERTIES},
     true,
     "kernelcheck: clCreateCommandQueue failed: CL_INVALID_QUEUE_PROPERTIES (-35)\n"},
};

class ContextOrQueueFailure : public ::testing::TestWithParam<CreationFailureCase> {};

TEST_P(ContextOrQueueFailure, LeavesTheWrapperEmptyAndSaysWhy) {
    const CreationFailureCase& c = GetParam();
    fakecl::Script script;
    script.failures = {c.failure};
    fakecl::reset(script);

    RunObjects run;
    ::testing::internal::CaptureStderr();
    setupDevice(run.platforms, run.defDevice, run.context, run.queue);
    const std::string errors = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(fakecl::nameOf(run.defDevice()), "device#1");
    EXPECT_EQ(run.context() != nullptr, c.contextMade);
    EXPECT_EQ(run.queue(), nullptr);
    EXPECT_EQ(fakecl::callsTo("clCreateCommandQueue").size(), c.contextMade ? 1u : 0u);
    EXPECT_EQ(callsOnBadHandles(fakecl::calls()), std::vector<std::string>{});
    EXPECT_EQ(errors, std::string(R"(kernelcheck: platform "AMD Accelerated Parallel Processing", device "Fake GPU")"
                                  "\n") +
                          c.stderrLines);
}

INSTANTIATE_TEST_SUITE_P(Steps, ContextOrQueueFailure, ::testing::ValuesIn(kCreationFailureCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
