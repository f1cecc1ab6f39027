// The whole program as a process, linked with the fake OpenCL layer: its two
// ends, what it prints on each, its exit status, its waits for a key, and the
// references it takes and gives back.

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "expected_items.h"
#include "temp_dir.h"
#include "test_equipment/fake_opencl/fake_opencl.h"
#include "test_equipment/fake_opencl/script_file.h"

namespace {

using std::chrono_literals::operator""ms;
using std::string_literals::operator""s;

constexpr const char* kPrompt = "\n\nPress any key to exit...";

// A working directory with "kernels.cl" and a script for the fake layer.
class FakeRun {
  public:
    explicit FakeRun(const fakecl::Script& script, const std::string& source = "__kernel void Init1() {}\n") {
        if (!source.empty()) dir_.write("kernels.cl", source);
        dir_.write("script.txt", fakecl::formatScript(script));
    }

    testproc::Launch launch(std::vector<std::string> arguments = {}) const {
        testproc::Launch launch;
        launch.argv = {KERNELCHECK_ON_FAKE};
        for (std::string& argument : arguments)
            launch.argv.push_back(std::move(argument));
        launch.workingDirectory = dir_.path();
        launch.env = {{"FAKE_OPENCL_SCRIPT", dir_.file("script.txt")}, {"FAKE_OPENCL_LOG", dir_.file("calls.log")}};
        return launch;
    }

    fakecl::CallLog log() const { return fakecl::readLogFile(dir_.file("calls.log")); }
    const testproc::TempDir& dir() const { return dir_; }

  private:
    testproc::TempDir dir_;
};

std::vector<std::string> badHandleCalls(const fakecl::CallLog& log) {
    std::vector<std::string> bad;
    for (const fakecl::Call& call : log.calls) {
        if (call.badHandle) bad.push_back(call.function + " #" + std::to_string(call.occurrence));
    }
    return bad;
}

// Functions called that the fake layer's list of the run's functions lacks.
std::vector<std::string> unlistedFunctions(const fakecl::CallLog& log) {
    const std::vector<std::string>& listed = fakecl::runFunctions();
    std::vector<std::string> unlisted;
    for (const fakecl::Call& call : log.calls) {
        if (std::find(listed.begin(), listed.end(), call.function) == listed.end()) unlisted.push_back(call.function);
    }
    return unlisted;
}

bool isReferenceCall(const std::string& function) {
    return function.rfind("clRetain", 0) == 0 || function.rfind("clRelease", 0) == 0;
}

std::size_t countCalls(const fakecl::CallLog& log, const std::string& function) {
    std::size_t count = 0;
    for (const fakecl::Call& call : log.calls)
        count += call.function == function ? 1 : 0;
    return count;
}

// The report a run on the default script must print: the host's items from
// the fixed Cache in row 0, and the fake kernels' Word patterns in rows 1 and 2.
std::string expectedDefaultReport() {
    std::vector<std::uint32_t> init1(expected::reportedItems * expected::itemWords);
    std::vector<std::uint32_t> init2(init1.size());
    for (std::uint32_t w = 0; w < init1.size(); ++w) {
        init1[w] = 0x11110000u + w;
        init2[w] = 0x22220000u + w;
    }
    return expected::reportText({&expected::referenceRow(), &init1, &init2});
}

TEST(NormalEnd, PrintsTheReportAndThePromptAndReleasesEverythingInReverseOrder) {
    FakeRun run{fakecl::Script{}};
    const testproc::Outcome outcome = testproc::runToEnd(run.launch({"--any", "arguments"}));

    ASSERT_TRUE(outcome.exited) << outcome.err;
    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.out, "Compiling OpenCl\n" + expectedDefaultReport() + kPrompt);
    EXPECT_EQ(outcome.err,
              "kernelcheck: platform \"AMD Accelerated Parallel Processing\", device \"Fake GPU\"\n"
              "kernelcheck: Init1: 0 of 64 items match the host reference; differing items: 0, 1, 2, 3, 4, 5, 6, 7 "
              "and 56 more\n"
              "kernelcheck: Init2: 0 of 64 items match the host reference; differing items: 0, 1, 2, 3, 4, 5, 6, 7 "
              "and 56 more\n");

    const fakecl::CallLog log = run.log();
    EXPECT_EQ(fakecl::releaseOrder(log.events),
              (std::vector<std::string>{"kernel#2", "kernel#1", "buffer#2", "buffer#1", "program#1", "queue#1",
                                        "context#1", "device#1"}));
    EXPECT_EQ(fakecl::referenceProblems(log.events), std::vector<std::string>{});
    EXPECT_EQ(badHandleCalls(log), std::vector<std::string>{});

    // The list of the run's functions, which fault injection walks, follows
    // the run: its working calls in the order of their first use.
    EXPECT_EQ(unlistedFunctions(log), std::vector<std::string>{});
    std::vector<std::string> firstUses;
    for (const fakecl::Call& call : log.calls) {
        if (!isReferenceCall(call.function) &&
            std::find(firstUses.begin(), firstUses.end(), call.function) == firstUses.end()) {
            firstUses.push_back(call.function);
        }
    }
    std::vector<std::string> listedWorkingCalls;
    for (const std::string& function : fakecl::runFunctions()) {
        if (!isReferenceCall(function) && function != "clGetProgramBuildInfo") listedWorkingCalls.push_back(function);
    }
    EXPECT_EQ(firstUses, listedWorkingCalls);
}

TEST(NormalEnd, ArgumentsMakeNoDifference) {
    FakeRun withArguments{fakecl::Script{}};
    FakeRun without{fakecl::Script{}};
    const testproc::Outcome a = testproc::runToEnd(withArguments.launch({"-x", "kernels.cl", "--help"}));
    const testproc::Outcome b = testproc::runToEnd(without.launch());
    EXPECT_EQ(a.exitStatus, b.exitStatus);
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.err, b.err);
    std::vector<std::string> callsA, callsB;
    for (const fakecl::Call& call : withArguments.log().calls)
        callsA.push_back(call.function);
    for (const fakecl::Call& call : without.log().calls)
        callsB.push_back(call.function);
    EXPECT_EQ(callsA, callsB);
}

TEST(NormalEnd, DiagnosticsInterleaveWithTheReportWhereTheyHappen) {
    fakecl::Script script;
    script.kernels.pop_back();  // no Init2
    FakeRun run{script};
    testproc::Launch launch = run.launch();
    launch.mergeStderr = true;
    const std::string both = testproc::runToEnd(launch).out;

    const std::vector<std::string> inOrder = {
        "Compiling OpenCl\n",
        "kernelcheck: clCreateKernel (Init2) failed: CL_INVALID_KERNEL_NAME (-46)\n",
        "kernelcheck: kernel Init2 missing; launch skipped\n",
        "\nBlock 0\n",
        "\nBlock 63\n",
        "kernelcheck: Init1: 0 of 64 items",
        "kernelcheck: Init2: 0 of 64 items",
        kPrompt,
    };
    std::size_t from = 0;
    for (const std::string& part : inOrder) {
        const std::size_t at = both.find(part, from);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << part << "\n" << both;
        from = at + part.size();
    }
    EXPECT_EQ(from, both.size()) << "the prompt is the last output";
}

struct BuildFailureCase {
    const char* label;
    std::vector<fakecl::ScriptedPlatform> platforms;
    std::vector<fakecl::FailRule> failures;
    std::string buildLog;
    const char* printedLog;
    const char* stderrBeforeBuild;  // every line before "Compiling OpenCl"
    const char* stderrFromBuild;    // every line after it
};

void PrintTo(const BuildFailureCase& c, std::ostream* out) {
    *out << c.label;
}

const std::vector<fakecl::ScriptedPlatform> kOneAmdGpu = {{"AMD Accelerated Parallel Processing", 1, 0}};

const BuildFailureCase kBuildFailureCases[] = {
    {"CompileError",
     kOneAmdGpu,
     {{"clBuildProgram", 1, CL_BUILD_PROGRAM_FAILURE}},
     "kernels.cl:1:1: error: unknown type name 'kernal'\n1 error generated.",
     "kernels.cl:1:1: error: unknown type name 'kernal'\n1 error generated.",
     "kernelcheck: platform \"AMD Accelerated Parallel Processing\", device \"Fake GPU\"\n",
     "kernelcheck: clBuildProgram failed: CL_BUILD_PROGRAM_FAILURE (-11)\n"
     "kernelcheck: kernels.cl:1:1: error: unknown type name 'kernal'\n"
     "kernelcheck: 1 error generated.\n"},
    // Standard output keeps the device's log; the diagnostics name the user's file.
    {"LogNamingTheImplementationsCopy",
     kOneAmdGpu,
     {{"clBuildProgram", 1, CL_BUILD_PROGRAM_FAILURE}},
     "error: /root/.cache/pocl/kcache/tempfile_L9IjyY.cl:1:47: use of undeclared identifier 'b'\n",
     "error: /root/.cache/pocl/kcache/tempfile_L9IjyY.cl:1:47: use of undeclared identifier 'b'\n",
     "kernelcheck: platform \"AMD Accelerated Parallel Processing\", device \"Fake GPU\"\n",
     "kernelcheck: clBuildProgram failed: CL_BUILD_PROGRAM_FAILURE (-11)\n"
     "kernelcheck: error: kernels.cl:1:47: use of undeclared identifier 'b'\n"},
    {"LogCutAtItsFirstNul",
     kOneAmdGpu,
     {{"clBuildProgram", 1, CL_BUILD_PROGRAM_FAILURE}},
     "warning\0hidden"s,
     "warning",
     "kernelcheck: platform \"AMD Accelerated Parallel Processing\", device \"Fake GPU\"\n",
     "kernelcheck: clBuildProgram failed: CL_BUILD_PROGRAM_FAILURE (-11)\n"
     "kernelcheck: warning\n"},
    {"LogQueryFails",
     kOneAmdGpu,
     {{"clBuildProgram", 1, CL_BUILD_PROGRAM_FAILURE}, {"clGetProgramBuildInfo", 1, CL_OUT_OF_HOST_MEMORY}},
     "never shown",
     "",
     "kernelcheck: platform \"AMD Accelerated Parallel Processing\", device \"Fake GPU\"\n",
     "kernelcheck: clBuildProgram failed: CL_BUILD_PROGRAM_FAILURE (-11)\n"
     "kernelcheck: clGetProgramBuildInfo (CL_PROGRAM_BUILD_LOG) failed: CL_OUT_OF_HOST_MEMORY (-6)\n"},
    {"OptionsRefused",
     kOneAmdGpu,
     {{"clBuildProgram", 1, CL_INVALID_BUILD_OPTIONS}},
     "",
     "",
     "kernelcheck: platform \"AMD Accelerated Parallel Processing\", device \"Fake GPU\"\n",
     "kernelcheck: clBuildProgram failed: CL_INVALID_BUILD_OPTIONS (-43)\n"},
    {"NoPlatform",
     {},
     {},
     "",
     "",
     "kernelcheck: clGetPlatformIDs failed: CL_PLATFORM_NOT_FOUND_KHR (-1001)\n"
     "kernelcheck: no OpenCL platform name contains \"amd\"; platforms seen: none\n"
     "kernelcheck: no device; context not created\n"
     "kernelcheck: no context; command queue not created\n"
     "kernelcheck: no context; program not created\n",
     "kernelcheck: no program; build skipped\n"},
    {"NoMatchingPlatform",
     {{"Portable Computing Language", 1, 0}},
     {},
     "",
     "",
     "kernelcheck: no OpenCL platform name contains \"amd\"; platforms seen: \"Portable Computing Language\"\n"
     "kernelcheck: no device; context not created\n"
     "kernelcheck: no context; command queue not created\n"
     "kernelcheck: no context; program not created\n",
     "kernelcheck: no program; build skipped\n"},
    {"MatchingPlatformWithoutGpu",
     {{"AMD Accelerated Parallel Processing", 0, 1}},
     {},
     "",
     "",
     "kernelcheck: platform \"AMD Accelerated Parallel Processing\" has no GPU device\n"
     "kernelcheck: no device; context not created\n"
     "kernelcheck: no context; command queue not created\n"
     "kernelcheck: no context; program not created\n",
     "kernelcheck: no program; build skipped\n"},
    {"ContextNotMade",
     kOneAmdGpu,
     {{"clCreateContext", 1, CL_OUT_OF_HOST_MEMORY}},
     "",
     "",
     "kernelcheck: platform \"AMD Accelerated Parallel Processing\", device \"Fake GPU\"\n"
     "kernelcheck: clCreateContext failed: CL_OUT_OF_HOST_MEMORY (-6)\n"
     "kernelcheck: no context; command queue not created\n"
     "kernelcheck: no context; program not created\n",
     "kernelcheck: no program; build skipped\n"},
    {"ProgramNotMade",
     kOneAmdGpu,
     {{"clCreateProgramWithSource", 1, CL_OUT_OF_RESOURCES}},
     "",
     "",
     "kernelcheck: platform \"AMD Accelerated Parallel Processing\", device \"Fake GPU\"\n"
     "kernelcheck: clCreateProgramWithSource failed: CL_OUT_OF_RESOURCES (-5)\n",
     "kernelcheck: no program; build skipped\n"},
};

class BuildFailure : public ::testing::TestWithParam<BuildFailureCase> {};

TEST_P(BuildFailure, PrintsTheLogAndExitsWith1ReleasingNothingOneByOne) {
    const BuildFailureCase& c = GetParam();
    fakecl::Script script;
    script.platforms = c.platforms;
    script.failures = c.failures;
    script.buildLog = c.buildLog;
    FakeRun run{script};
    const testproc::Outcome outcome = testproc::runToEnd(run.launch({"ignored"}));

    ASSERT_TRUE(outcome.exited) << outcome.err;
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.out, "Compiling OpenCl\nError building: "s + c.printedLog + "\n");
    EXPECT_EQ(outcome.err, std::string(c.stderrBeforeBuild) + c.stderrFromBuild);

    const fakecl::CallLog log = run.log();
    EXPECT_EQ(countCalls(log, "clCreateKernel"), 0u);
    EXPECT_EQ(countCalls(log, "clCreateBuffer"), 0u);
    EXPECT_EQ(fakecl::releaseOrder(log.events), std::vector<std::string>{});
    EXPECT_EQ(badHandleCalls(log), std::vector<std::string>{});
    EXPECT_EQ(unlistedFunctions(log), std::vector<std::string>{});
}

// On a terminal both streams land on one screen: "Compiling OpenCl" must be
// there before the build starts, not only once it has failed.
TEST_P(BuildFailure, ShowsCompilingBeforeTheBuildsDiagnostics) {
    const BuildFailureCase& c = GetParam();
    fakecl::Script script;
    script.platforms = c.platforms;
    script.failures = c.failures;
    script.buildLog = c.buildLog;
    FakeRun run{script};
    testproc::Launch launch = run.launch();
    launch.mergeStderr = true;
    const testproc::Outcome outcome = testproc::runToEnd(launch);

    EXPECT_EQ(outcome.out, std::string(c.stderrBeforeBuild) + "Compiling OpenCl\n" + c.stderrFromBuild +
                               "Error building: " + c.printedLog + "\n");
}

INSTANTIATE_TEST_SUITE_P(Causes, BuildFailure, ::testing::ValuesIn(kBuildFailureCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(BuildFailure, QueriesTheLogOfTheBuiltProgramForTheBuildDevice) {
    fakecl::Script script;
    script.failures = {{"clBuildProgram", 1, CL_BUILD_PROGRAM_FAILURE}};
    script.buildLog = "error";
    FakeRun run{script};
    testproc::runToEnd(run.launch());
    std::vector<fakecl::Call> queries;
    for (const fakecl::Call& call : run.log().calls) {
        if (call.function == "clGetProgramBuildInfo") queries.push_back(call);
    }
    ASSERT_EQ(queries.size(), 2u);  // the size, then the text
    for (const fakecl::Call& query : queries) {
        EXPECT_EQ(query.arg("program"), "program#1");
        EXPECT_EQ(query.arg("device"), "device#1");
        EXPECT_EQ(query.arg("param_name"), std::to_string(CL_PROGRAM_BUILD_LOG));
    }
    EXPECT_EQ(queries[0].arg("param_value"), "null");
    EXPECT_EQ(queries[1].arg("param_value_size"), "6");
}

struct UnreadableSourceCase {
    const char* label;
    bool asDirectory;
    const char* reason;
};

void PrintTo(const UnreadableSourceCase& c, std::ostream* out) {
    *out << c.label;
}

const UnreadableSourceCase kUnreadableSourceCases[] = {
    {"Missing", false, "No such file or directory"},
    {"Directory", true, "Is a directory"},
};

class UnreadableSource : public ::testing::TestWithParam<UnreadableSourceCase> {};

TEST_P(UnreadableSource, IsNamedOnStandardErrorAndEndsTheRunWithStatus1) {
    FakeRun run{fakecl::Script{}, ""};
    if (GetParam().asDirectory) std::filesystem::create_directory(run.dir().file("kernels.cl"));
    const testproc::Outcome outcome = testproc::runToEnd(run.launch());

    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("kernelcheck: cannot read kernels.cl: "s + GetParam().reason + "\n"), std::string::npos)
        << outcome.err;
    EXPECT_EQ(countCalls(run.log(), "clCreateProgramWithSource"), 0u);
    EXPECT_EQ(fakecl::releaseOrder(run.log().events), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableSource, ::testing::ValuesIn(kUnreadableSourceCases),
                         [](const auto& info) { return std::string(info.param.label); });

struct WaitingEndCase {
    const char* label;
    std::vector<fakecl::FailRule> failures;
    bool withSource;
    const char* outputBeforeTheWait;  // standard output ends with this while the program waits
    int exitStatus;
};

void PrintTo(const WaitingEndCase& c, std::ostream* out) {
    *out << c.label;
}

const WaitingEndCase kWaitingEndCases[] = {
    {"ClosingPrompt", {}, true, kPrompt, 0},
    {"FailedBuild", {{"clBuildProgram", 1, CL_BUILD_PROGRAM_FAILURE}}, true, "Error building: \n", 1},
    {"UnreadableSource", {}, false, "", 1},
};

class WaitingEnd : public ::testing::TestWithParam<WaitingEndCase> {};

TEST_P(WaitingEnd, ShowsEverythingThenWaitsForOneKeyBeforeItExits) {
    const WaitingEndCase& c = GetParam();
    fakecl::Script script;
    script.failures = c.failures;
    FakeRun run{script, c.withSource ? "__kernel void Init1() {}\n" : ""};
    testproc::InteractiveChild child(run.launch());

    // Standard output is a pipe here, so only an explicit flush gets the last
    // text out before the program blocks on its read.
    ASSERT_TRUE(child.waitForOutputEnding(c.outputBeforeTheWait, std::chrono::seconds(30))) << child.outputSoFar();
    EXPECT_TRUE(child.stillRunningAfter(300ms)) << "did not wait for a key";
    const std::string shownBeforeTheKey = child.outputSoFar();
    child.sendKey('q');
    const testproc::Outcome outcome = child.finish(std::chrono::seconds(30));
    ASSERT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitStatus, c.exitStatus);
    EXPECT_EQ(outcome.out, shownBeforeTheKey) << "nothing is printed after the key";
}

INSTANTIATE_TEST_SUITE_P(Ends, WaitingEnd, ::testing::ValuesIn(kWaitingEndCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
