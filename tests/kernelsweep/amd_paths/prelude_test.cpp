// The prelude's macros against AMD's own compiler, what a check device sees with
// each set of features, and the user's line numbers behind it.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "kernelsweep/amd_paths/prelude.h"
#include "standin_device.h"
#include "temp_dir.h"
#include "text_lines.h"

namespace {

using namespace kernelsweep::amd_paths;

// name -> value of every macro clang-15 predefines for OpenCL C 2.0 on triple (and cpu).
std::map<std::string, std::string> predefined(const std::string& triple, const std::string& cpu) {
    testproc::TempDir dir;
    dir.write("empty.cl", "");
    testproc::Launch launch;
    launch.argv = {AMD_CLANG, "-x",   "cl", "-cl-std=CL2.0", "-nogpulib",
                   "-target", triple, "-E", "-dM",           dir.file("empty.cl")};
    if (!cpu.empty()) launch.argv.insert(launch.argv.end() - 1, "-mcpu=" + cpu);
    const testproc::Outcome outcome = testproc::runToEnd(launch);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    std::map<std::string, std::string> macros;
    for (const std::string& line : testproc::lines(outcome.out)) {
        std::istringstream words(line);
        std::string define, name, value;
        words >> define >> name;
        std::getline(words >> std::ws, value);
        macros[name] = value;
    }
    return macros;
}

TEST(PreludeMacros, AreWhatAmdsCompilerAddsForEachTarget) {
    if (std::string(AMD_CLANG).empty()) GTEST_SKIP() << "clang-15 is not installed";
    const auto cpuSide = predefined("x86_64-unknown-linux-gnu", "");
    // The C ABI's own figures, which describe the target's C rather than its GPU.
    const std::vector<std::string> abi = {"__BIGGEST_ALIGNMENT__", "__PIC__", "__pic__", "__WINT_MAX__",
                                          "__WINT_TYPE__"};
    for (const AmdTarget target : amdTargets()) {
        const TargetFacts& facts = targetFacts(target);
        const auto amdSide = predefined("amdgcn-amd-amdhsa", facts.name);
        std::map<std::string, std::string> onlyAmd;
        for (const auto& [name, value] : amdSide)
            if (!cpuSide.count(name) && std::find(abi.begin(), abi.end(), name) == abi.end()) onlyAmd[name] = value;
        std::map<std::string, std::string> ours;
        for (const Macro& macro : facts.identity)
            ours[macro.name] = macro.value;
        EXPECT_EQ(ours, onlyAmd) << facts.name;
        EXPECT_EQ(std::to_string(facts.waveSize), amdSide.at("__AMDGCN_WAVEFRONT_SIZE")) << facts.name;
        // The extensions' macros, which the compiler defines on every target.
        EXPECT_EQ(amdSide.at(kMediaOps), "1");
        EXPECT_EQ(amdSide.at(kMediaOps2), "1");
    }
}

// What a kernel on the check device sees of the AMD macros.
const char* const kMacroProbe = R"CLC(
#pragma OPENCL EXTENSION cl_amd_media_ops : enable
#pragma OPENCL EXTENSION cl_amd_media_ops2 : enable
kernel void probe(global const uint* in, global uint* out) {
#ifdef __AMDGCN__
  out[0] = 1;
#else
  out[0] = 0;
#endif
#ifdef __AMDGCN_WAVEFRONT_SIZE
  out[1] = __AMDGCN_WAVEFRONT_SIZE;
#else
  out[1] = 0;
#endif
#if defined(__gfx900__) && defined(__GFX9__)
  out[2] = 900;
#elif defined(__gfx1030__) && defined(__GFX10__)
  out[2] = 1030;
#else
  out[2] = 0;
#endif
#ifdef cl_amd_media_ops
  out[3] = 1;
#else
  out[3] = 0;
#endif
#ifdef cl_amd_media_ops2
  out[4] = 1;
#else
  out[4] = 0;
#endif
#ifdef cl_khr_subgroups
  out[5] = 1;
#else
  out[5] = 0;
#endif
}
)CLC";

TEST(Prelude, TheCheckDeviceSeesTheTargetAndTheFeaturesChosen) {
    struct Row {
        AmdTarget target;
        unsigned features;
        std::vector<std::uint32_t> seen;  // __AMDGCN__, wave size, target, media_ops, media_ops2, sub-groups
    };
    const std::vector<Row> rows = {
        {AmdTarget::Gfx900, kAllFeatures, {1, 64, 900, 1, 1, 1}},
        {AmdTarget::Gfx1030, kAllFeatures, {1, 32, 1030, 1, 1, 1}},
        {AmdTarget::Gfx900, kMediaOpsFeature | kBuiltins, {0, 0, 0, 1, 0, 0}},
        {AmdTarget::Gfx1030, kTargetIdentity | kMediaOps2Feature, {1, 32, 1030, 0, 1, 0}},
        {AmdTarget::Gfx900, kMediaOpsFeature | kMediaOps2Feature, {0, 0, 0, 1, 1, 0}},
    };
    for (const Row& row : rows) {
        const std::string source = withPrelude(makePrelude(row.target, row.features, "kernels.cl"), kMacroProbe);
        const auto run = amd_paths_test::runKernel(source, "probe", {}, 6);
        ASSERT_TRUE(run.built) << run.log;
        EXPECT_EQ(run.out, row.seen) << targetFacts(row.target).name << " features " << row.features;
    }
    // Without the prelude the device takes none of these paths: the reason for it.
    const auto plain = amd_paths_test::runKernel(
        std::string("#pragma clang diagnostic ignored \"-Wignored-pragmas\"\n") + kMacroProbe, "probe", {}, 6);
    ASSERT_TRUE(plain.built) << plain.log;
    EXPECT_EQ(plain.out, (std::vector<std::uint32_t>{0, 0, 0, 0, 0, 0}));
}

TEST(Prelude, KeepsTheUsersLineNumbers) {
    const Prelude prelude = makePrelude(AmdTarget::Gfx900, kAllFeatures, "my kernels.cl");
    const std::string source = "kernel void k(global uint* out) {\n  out[0] = 1;\n  out[1] = undeclared_name;\n}\n";
    const std::string whole = withPrelude(prelude, source);
    // The device's compiler follows #line: its message names the user's file and line 3.
    const auto run = amd_paths_test::runKernel(whole, "k", {}, 2);
    ASSERT_FALSE(run.built);
    EXPECT_TRUE(testproc::contains(run.log, "my kernels.cl:3:")) << run.log;
    // A reader that counts physical lines (the simulator's reports do) maps back.
    const std::vector<std::string> physical = testproc::lines(whole);
    ASSERT_GT(physical.size(), prelude.physicalLines + 3);
    EXPECT_EQ(physical[prelude.physicalLines + 2], "  out[1] = undeclared_name;");
    EXPECT_EQ(userLine(prelude, prelude.physicalLines + 3), 3u);
    EXPECT_EQ(userLine(prelude, prelude.physicalLines + 1), 1u);
    EXPECT_EQ(userLine(prelude, prelude.physicalLines), 0u);
    EXPECT_EQ(userLine(prelude, 1), 0u);
}

}  // namespace
