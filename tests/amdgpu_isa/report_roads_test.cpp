// The report's other roads: a warning under -Werror, an unknown target, the
// target list, an unreadable source, a kernel the source lacks, and a local
// size a kernel cannot launch with.

#include <unistd.h>

#include <gtest/gtest.h>

#include "amdgpu_isa/comgr_metadata.h"
#include "report_capture.h"
#include "temp_dir.h"
#include "text_lines.h"

namespace amdgpu_isa_test {
namespace {

using amdgpu_isa::IsaRequest;

const char* const kWarningSource = TEST_KERNELS_DIR "/return_warning.cl";

using testproc::contains;

TEST(IsaReportRoads, AWarningUnderWerrorFailsTheBuildNamingTheTarget) {
    IsaRequest request;
    request.sourcePath = kWarningSource;
    request.targets = {"gfx1030"};
    CapturedReport report = runReport(request);
    EXPECT_FALSE(report.reported);
    EXPECT_EQ(report.out, "");
    EXPECT_TRUE(contains(report.err, "kernelsweep: the build for gfx1030 failed")) << report.err;
    // The compiler's own message, placed in the user's file rather than the compiler's temporary copy.
    EXPECT_TRUE(contains(report.err, "return_warning.cl:6:1: error: non-void function does not return a value"))
        << report.err;
    EXPECT_TRUE(contains(report.err, "-Werror,-Wreturn-type")) << report.err;
    EXPECT_FALSE(contains(report.err, "comgr-")) << report.err;
    EXPECT_TRUE(report.json.at("isa").empty());
}

TEST(IsaReportRoads, TheSameSourceBuildsWithoutWerrorAndShowsTheWarning) {
    IsaRequest request;
    request.sourcePath = kWarningSource;
    request.buildOptions = "-cl-std=CL2.0";
    request.targets = {"gfx1030"};
    CapturedReport report = runReport(request);
    EXPECT_TRUE(report.reported) << report.err;
    EXPECT_TRUE(contains(report.err, "return_warning.cl:6:1: warning: non-void function")) << report.err;
    EXPECT_EQ(report.out.rfind("gfx1030 Init1 wave=32 ", 0), 0u) << report.out;
}

TEST(IsaReportRoads, AnUnknownTargetListsTheSupportedOnesAndNothingIsCompiled) {
    IsaRequest request;
    request.sourcePath = SAMPLE_KERNELS_SOURCE;
    request.targets = {"gfx900", "gfx1100", "amdgcn-amd-amdhsa--gfx9000"};
    CapturedReport report = runReport(request);
    EXPECT_FALSE(report.reported);
    EXPECT_EQ(report.out, "");  // gfx900, though known, was not compiled
    const std::string prefix =
        "kernelsweep: --isa: unknown targets 'gfx1100', 'amdgcn-amd-amdhsa--gfx9000'; supported: ";
    ASSERT_EQ(report.err.rfind(prefix, 0), 0u) << report.err;
    std::vector<std::string> lines = linesOf(report.err);
    ASSERT_EQ(lines.size(), 1u) << report.err;
    const std::string supported = lines[0].substr(prefix.size());
    EXPECT_TRUE(contains(supported, "gfx900, ")) << supported;
    EXPECT_TRUE(contains(supported, " gfx1030, ")) << supported;
    EXPECT_FALSE(contains(supported, "amdgcn")) << supported;  // the names as users type them
}

TEST(IsaReportRoads, ListPrintsTheShortNames) {
    IsaRequest request;
    request.targets = {"list"};
    CapturedReport report = runReport(request);
    EXPECT_TRUE(report.reported);
    std::vector<std::string> lines = linesOf(report.out);
    for (const char* expected : {"gfx900", "gfx906", "gfx908", "gfx90a", "gfx1010", "gfx1030"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    }
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("amdgcn"), std::string::npos) << line;
    EXPECT_EQ(report.json.at("isa_targets").size(), lines.size());
}

TEST(IsaReportRoads, AnUnreadableSourceIsNamed) {
    IsaRequest request;
    request.sourcePath = "/nonexistent/kernels.cl";
    request.targets = {"gfx900"};
    CapturedReport report = runReport(request);
    EXPECT_FALSE(report.reported);
    EXPECT_EQ(report.out, "");
    EXPECT_TRUE(contains(report.err, "cannot read the source '/nonexistent/kernels.cl': No such file or directory"))
        << report.err;
}

// The same size limit as every other reader of a source: a link to /dev/zero
// is refused instead of filling memory.
TEST(IsaReportRoads, ASourceThatNeverEndsIsRefused) {
    testproc::TempDir dir;
    ASSERT_EQ(::symlink("/dev/zero", dir.file("kernels.cl").c_str()), 0);
    IsaRequest request;
    request.sourcePath = dir.file("kernels.cl");
    request.targets = {"gfx900"};
    CapturedReport report = runReport(request);
    EXPECT_FALSE(report.reported);
    EXPECT_EQ(report.out, "");
    EXPECT_TRUE(contains(report.err, "cannot read the source '" + dir.file("kernels.cl") + "': larger than 256 MiB"))
        << report.err;
}

TEST(IsaReportRoads, AKernelTheSourceLacksFailsTheRunButTheOthersAreReported) {
    IsaRequest request;
    request.sourcePath = SAMPLE_KERNELS_SOURCE;
    request.targets = {"gfx900"};
    request.kernels = {"Init3", "Init1"};
    CapturedReport report = runReport(request);
    EXPECT_FALSE(report.reported);
    EXPECT_TRUE(contains(report.err, "gfx900: the source has no kernel named 'Init3'")) << report.err;
    std::vector<std::string> lines = linesOf(report.out);
    ASSERT_EQ(lines.size(), 1u) << report.out;
    EXPECT_EQ(lines[0].rfind("gfx900 Init1 ", 0), 0u);
}

TEST(IsaReportRoads, ALocalSizeAKernelCannotLaunchWithGivesNoWavesAndAWarningBesideTheScratchWarning) {
    // StageInLocal requires work-groups of exactly 64; PrivateTable takes up to 256 and uses scratch.
    IsaRequest request;
    request.sourcePath = TEST_KERNELS_DIR "/local_and_scratch.cl";
    request.targets = {"gfx900"};
    request.localSize = 512;
    CapturedReport report = runReport(request);
    EXPECT_TRUE(report.reported) << report.err;
    std::vector<std::string> lines = linesOf(report.out);
    ASSERT_EQ(lines.size(), 5u) << report.out;
    for (std::size_t row : {0u, 2u}) {
        EXPECT_EQ(rowFields(lines[row])["local"], "512");
        EXPECT_EQ(rowFields(lines[row])["waves_per_simd"], "0");
        EXPECT_EQ(rowFields(lines[row])["limit"], "workgroup_size");
    }
    EXPECT_EQ(lines[1],
              "WARNING: gfx900 StageInLocal cannot run in work-groups of 512: it requires work-groups of exactly 64 "
              "work-items");
    EXPECT_EQ(lines[3],
              "WARNING: gfx900 PrivateTable cannot run in work-groups of 512: it was compiled for at most 256 "
              "work-items");
    EXPECT_EQ(lines[4].rfind("WARNING: gfx900 PrivateTable uses ", 0), 0u) << lines[4];
    EXPECT_EQ(report.json.at("isa").at(0).at("required_workgroup_size"), 64);
    EXPECT_TRUE(report.json.at("isa").at(1).at("required_workgroup_size").is_null());
    for (std::size_t i : {1u, 3u, 4u})
        EXPECT_TRUE(contains(report.err, "kernelsweep: " + lines[i])) << report.err;
}

TEST(KernelMetadata, BytesThatAreNoCodeObjectAreAnErrorNotACrash) {
    for (const std::string& bytes : {std::string(),
                                     std::string("\x7f"
                                                 "ELF garbage"),
                                     std::string(4096, '\xff')}) {
        SCOPED_TRACE(bytes.size());
        amdgpu_isa::MetadataOutcome outcome = amdgpu_isa::readKernelResources({bytes.begin(), bytes.end()});
        EXPECT_FALSE(outcome.read);
        EXPECT_FALSE(outcome.error.empty());
        EXPECT_TRUE(outcome.kernels.empty());
    }
}

}  // namespace
}  // namespace amdgpu_isa_test
