// Kernels with paths of their own for AMD GPUs, swept on the stand-in AMD
// platform (PoCL underneath, which defines none of AMD's macros): the emulated
// paths run and a rotate wrong only for rotations of 32 or more fails there;
// what cannot be emulated passes with its lines named "not run here", and
// --strict fails it.

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "amd_rotates.h"
#include "child_process.h"
#include "kernel_sources.h"
#include "temp_dir.h"
#include "text_lines.h"

namespace {

using testproc::contains;

const testproc::Environment kStandIn = {{"OCL_ICD_VENDORS", STANDIN_PLATFORM_VENDORS_DIR},
                                        {"OCL_ICD_PLATFORM_SORT", "none"}};

// The sample kernels with their 64-bit rotate replaced by `rotate`, a path of
// the AMD side chosen by `condition`, and the portable rotate otherwise (Init2
// rotates; Init1 does not).
std::string withRotate(const std::string& condition, const std::string& amdRotate) {
    std::string source = sweeptest::sampleKernels();
    const std::string portable = "#define ROTL64(x, n) rotate((x), (ulong)(n))";
    const std::size_t at = source.find(portable);
    if (at == std::string::npos) return "";
    return source.replace(at, portable.size(),
                          "#ifdef " + condition + "\n" + amdRotate +
                              "#define ROTL64(x, n) amd_path_rotl64((x), (uint)(n))\n#else\n" + portable + "\n#endif");
}

using sweeptest::funnelRotate;
const std::string kAssemblyRotate = sweeptest::assemblyRotate();

struct AmdKernel {
    const char* what;
    std::string source;
    int exitStatus;
    const char* amdPathsLine;  // the "AMD paths:" line expected, or nullptr for none
    bool notRunHere;           // whether lines are named "not run here"
};

testproc::Outcome sweep(const testproc::TempDir& dir, const std::string& source, std::vector<std::string> extra = {}) {
    dir.write("kernels.cl", source);
    testproc::Launch launch;
    launch.argv = {KERNELSWEEP, "-s", "kernels.cl", "--start", "0", "--count", "128"};
    launch.argv.insert(launch.argv.end(), extra.begin(), extra.end());
    launch.env = kStandIn;
    launch.workingDirectory = dir.path();
    return testproc::runToEnd(launch, std::chrono::seconds(300));
}

TEST(AmdPathsSweep, EmulatedPathsRunAndTheRestIsNamed) {
    const std::vector<AmdKernel> kernels = {
        {"a right rotate under cl_amd_media_ops", withRotate("cl_amd_media_ops", funnelRotate("amd_bitalign", true)), 0,
         "AMD paths: cl_amd_media_ops emulated (amd_bitalign), with gfx900's macros", false},
        {"a rotate under cl_amd_media_ops wrong for rotations >= 32",
         withRotate("cl_amd_media_ops", funnelRotate("amd_bitalign", false)), 1,
         "AMD paths: cl_amd_media_ops emulated (amd_bitalign), with gfx900's macros", false},
        {"a right rotate under __AMDGCN__", withRotate("__AMDGCN__", funnelRotate("__builtin_amdgcn_alignbit", true)),
         0, "AMD paths: AMD built-ins emulated (__builtin_amdgcn_alignbit), with gfx900's macros", false},
        {"a rotate under __AMDGCN__ wrong for rotations >= 32",
         withRotate("__AMDGCN__", funnelRotate("__builtin_amdgcn_alignbit", false)), 1,
         "AMD paths: AMD built-ins emulated (__builtin_amdgcn_alignbit), with gfx900's macros", false},
        {"inline assembly under __AMDGCN__", withRotate("__AMDGCN__", kAssemblyRotate), 0, nullptr, true},
        {"the sample kernels", sweeptest::sampleKernels(), 0, nullptr, false},
    };
    for (const AmdKernel& kernel : kernels) {
        SCOPED_TRACE(kernel.what);
        ASSERT_FALSE(kernel.source.empty());
        testproc::TempDir dir;
        const testproc::Outcome outcome = sweep(dir, kernel.source);
        EXPECT_EQ(outcome.exitStatus, kernel.exitStatus) << outcome.out << outcome.err;
        const auto amdLines = testproc::entriesStarting(outcome.out, "AMD paths");
        const auto notRun = testproc::entriesStarting(outcome.out, "not run here: ");
        const std::string last = testproc::lastOf(testproc::lines(outcome.out));
        for (const std::string& line : testproc::lines(outcome.out))
            if (line.rfind("  run it alone: ", 0) != 0) {
                EXPECT_LE(line.size(), 120u) << line;
            }
        if (kernel.amdPathsLine) {
            EXPECT_EQ(amdLines, std::vector<std::string>{kernel.amdPathsLine}) << outcome.out;
        }
        if (kernel.exitStatus == 1) {
            EXPECT_FALSE(testproc::linesStarting(outcome.out, "FAIL Init2").empty()) << outcome.out;
        }
        if (!kernel.notRunHere) {
            EXPECT_TRUE(notRun.empty()) << outcome.out;
            EXPECT_FALSE(contains(last, "not run here")) << last;
            continue;
        }
        // The assembly rotate's five lines, named with the compiler's reason.
        ASSERT_EQ(notRun.size(), 1u) << outcome.out;
        EXPECT_EQ(notRun[0].rfind("not run here: kernels.cl:", 0), 0u) << notRun[0];
        EXPECT_TRUE(contains(notRun[0], ", under __AMDGCN__ (compiled for gfx900 and gfx1030): not emulated, "))
            << notRun[0];
        EXPECT_TRUE(contains(notRun[0], "invalid instruction mnemonic 'v_lshlrev_b64'")) << notRun[0];
        EXPECT_EQ(last.rfind("PASS: ", 0), 0u) << last;
        EXPECT_TRUE(contains(last, ", 5 lines not run here")) << last;
    }
}

TEST(AmdPathsSweep, StrictFailsASweepWithLinesNotRunHereAndReportsThemInJson) {
    testproc::TempDir dir;
    const std::string source = withRotate("__AMDGCN__", kAssemblyRotate);
    const testproc::Outcome strict = sweep(dir, source, {"--strict", "--json", "out.json", "--html", "out.html"});
    EXPECT_EQ(strict.exitStatus, 1) << strict.out << strict.err;
    EXPECT_TRUE(contains(testproc::lastOf(testproc::lines(strict.out)), "PASS: ")) << strict.out;
    const auto json = nlohmann::json::parse(testproc::readFile(dir.file("out.json")));
    EXPECT_EQ(json.at("verdict"), "pass");
    const auto& paths = json.at("amd_paths");
    EXPECT_EQ(paths.at("lines_not_run_here"), 5);
    ASSERT_EQ(paths.at("not_run_here").size(), 1u);
    const auto& range = paths.at("not_run_here")[0];
    EXPECT_EQ(range.at("file"), "kernels.cl");
    EXPECT_EQ(range.at("last").get<unsigned>() - range.at("first").get<unsigned>(), 4u);
    EXPECT_EQ(range.at("condition"), "under __AMDGCN__");
    EXPECT_EQ(range.at("targets"), (std::vector<std::string>{"gfx900", "gfx1030"}));
    EXPECT_TRUE(contains(range.at("reason").get<std::string>(), "v_lshlrev_b64"));
    const std::string page = testproc::readFile(dir.file("out.html"));
    EXPECT_TRUE(contains(page, "<section class=\"not-run-here\"")) << page.substr(0, 400);
    EXPECT_TRUE(contains(page, "kernels.cl:" + std::to_string(range.at("first").get<unsigned>()) + "-"));

    // Without lines not run here, --strict changes nothing.
    const testproc::Outcome sample = sweep(dir, sweeptest::sampleKernels(), {"--strict"});
    EXPECT_EQ(sample.exitStatus, 0) << sample.out << sample.err;
}

// A kernel whose code differs between gfx900's macros (waves of 64) and
// gfx1030's (waves of 32) runs with both sets, each run line and JSON run
// naming its set; one right only with waves of 64 fails on gfx1030's runs
// alone. A kernel the macros leave alike runs once.
TEST(AmdPathsSweep, KernelsTheWaveSizeChangesRunWithBothMacroSets) {
    testproc::TempDir dir;
    const std::string source = sweeptest::sampleKernels() +
                               sweeptest::renamedKernel("wave_index_taken_as_64", "WaveAs64") +
                               sweeptest::renamedKernel("wave_index_from_wave_size", "WaveRight");
    const testproc::Outcome outcome =
        sweep(dir, source, {"-k", "Init1", "-k", "WaveAs64", "-k", "WaveRight", "--json", "out.json"});
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.out << outcome.err;
    EXPECT_EQ(testproc::entriesStarting(outcome.out, "AMD paths"),
              std::vector<std::string>{"AMD paths: WaveAs64, WaveRight run with gfx900 macros (wave 64) and again "
                                       "with gfx1030 macros (wave 32): their code differs between the two"})
        << outcome.out;
    EXPECT_TRUE(testproc::linesStarting(outcome.out, "not run here").empty()) << outcome.out;
    const std::vector<std::string> runLines = {
        "PASS Init1 device 0 range gfx900 macros (wave 64): 128 of 128 match",
        "PASS WaveAs64 device 0 range gfx900 macros (wave 64): 128 of 128 match",
        "PASS WaveRight device 0 range gfx900 macros (wave 64): 128 of 128 match",
        "FAIL WaveAs64 device 0 range gfx1030 macros (wave 32): 64 of 128 match",
        "PASS WaveRight device 0 range gfx1030 macros (wave 32): 128 of 128 match",
    };
    for (const std::string& line : runLines)
        EXPECT_EQ(testproc::linesStarting(outcome.out, line).size(), 1u) << line << "\n" << outcome.out;
    EXPECT_EQ(testproc::linesStarting(outcome.out, "PASS Init1 ").size(), 1u) << outcome.out;
    EXPECT_EQ(testproc::linesStarting(outcome.out, "FAIL ").size(), 1u) << outcome.out;

    const auto json = nlohmann::json::parse(testproc::readFile(dir.file("out.json")));
    std::vector<std::string> runs;
    for (const auto& run : json.at("runs"))
        runs.push_back(run.at("kernel").get<std::string>() + " " + run.at("amd_macros").get<std::string>() + " " +
                       std::to_string(run.at("wave_size").get<unsigned>()) + " " +
                       std::to_string(run.at("matching").get<unsigned>()));
    std::sort(runs.begin(), runs.end());
    EXPECT_EQ(runs, (std::vector<std::string>{"Init1 gfx900 64 128", "WaveAs64 gfx1030 32 64", "WaveAs64 gfx900 64 128",
                                              "WaveRight gfx1030 32 128", "WaveRight gfx900 64 128"}));
    const auto& sets = json.at("amd_paths").at("macro_sets");
    ASSERT_EQ(sets.size(), 2u) << sets;
    EXPECT_EQ(sets[0].at("amd_macros"), "gfx900");
    EXPECT_TRUE(sets[0].at("kernels").is_null());
    EXPECT_EQ(sets[1].at("amd_macros"), "gfx1030");
    EXPECT_EQ(sets[1].at("wave_size"), 32);
    EXPECT_EQ(sets[1].at("kernels"), (std::vector<std::string>{"WaveAs64", "WaveRight"}));
}

// Kernels with sub-group calls, on a device without sub-groups: the calls run
// on the prelude's emulation, through the source rewritten so that each
// reaches its kernel's scratch; a kernel whose code the size changes runs with
// sub-groups of 64 and of 32, and one right only with 64 fails on the runs
// with 32, its hint naming both sizes. A call the rewrite cannot reach leaves
// its lines named, with the reason, and so does a call that the spare
// work-items of a group skip (the emulation would wait for them): never a FAIL.
TEST(AmdPathsSweep, SubGroupCallsRunOnTheEmulationAtBothSizes) {
    const std::string throughMacro = sweeptest::sampleHelpers() +
                                     "#ifdef cl_khr_subgroups\n"
                                     "uint firstLane(uint x) { return sub_group_broadcast(x, 0u); }\n"
                                     "#define FIRST_LANE(x) firstLane(x)\n"
                                     "#endif\n"
                                     "kernel void Init1(global const uint* cache, global uint* result,\n"
                                     "                  uint itemCount, uint itemsToDerive, uint startIndex) {\n"
                                     "    uint i = (uint)get_global_id(0);\n"
                                     "#ifdef cl_khr_subgroups\n"
                                     "    i += FIRST_LANE(i) & 0u;\n"
                                     "#endif\n"
                                     "    if (i >= itemsToDerive) return;\n"
                                     "    uint mix[ITEM_WORDS];\n"
                                     "    deriveItem(cache, itemCount, startIndex + i, mix);\n"
                                     "    for (int w = 0; w < ITEM_WORDS; ++w) result[i * ITEM_WORDS + w] = mix[w];\n"
                                     "}\n";
    // The spare work-items leave before the exchange: the rest would wait for
    // them at the emulation's barriers.
    const std::string afterEarlyReturn = sweeptest::sampleHelpers() +
                                         "kernel void Init1(global const uint* cache, global uint* result,\n"
                                         "                  uint itemCount, uint itemsToDerive, uint startIndex) {\n"
                                         "    uint i = (uint)get_global_id(0);\n"
                                         "    if (i >= itemsToDerive) return;\n"
                                         "    uint mix[ITEM_WORDS];\n"
                                         "    deriveItem(cache, itemCount, startIndex + i, mix);\n"
                                         "#ifdef cl_khr_subgroups\n"
                                         "    mix[0] = sub_group_broadcast(mix[0], 0u) + mix[0] - mix[0];\n"
                                         "#endif\n"
                                         "    for (int w = 0; w < ITEM_WORDS; ++w) result[i * ITEM_WORDS + w] = mix[w];\n"
                                         "}\n";
    struct Case {
        const char* what;
        std::string source;
        int exitStatus;
        std::vector<std::string> runLines;  // each run line's start, in order
        std::string amdPaths;               // the start of the first "AMD paths" line
        std::string hint;                   // a hint line's text, or empty for none
        unsigned linesNotRun;
        std::string notRunReason;  // in each "not run here" line
    };
    const std::string at64 = "Init1 device 0 range gfx900 macros (sub-groups of 64): ";
    const std::string at32 = "Init1 device 0 range gfx1030 macros (sub-groups of 32): ";
    const std::vector<Case> cases = {
        {"the sub-group counted in 64s", sweeptest::subGroupKernel("sub_group_index_taken_as_64"), 1,
         {"PASS " + at64 + "128 of 128 match", "FAIL " + at32 + "64 of 128 match"},
         "AMD paths: sub-groups emulated (get_sub_group_id, get_sub_group_local_id, sub_group_broadcast)",
         "fails with sub-groups of 32, passes with 64: sub-group size taken as 64?", 0, ""},
        {"every built-in used right", sweeptest::subGroupKernel("sub_group_first_item"), 0,
         {"PASS " + at64 + "128 of 128 match", "PASS " + at32 + "128 of 128 match"},
         "AMD paths: sub-groups emulated (get_max_sub_group_size, ", "", 0, ""},
        {"sub_group_barrier with no #ifdef", sweeptest::subGroupKernel("sub_group_barrier_unguarded"), 0,
         {"PASS " + at64 + "128 of 128 match"}, "AMD paths: sub-groups emulated (sub_group_barrier), with gfx900's",
         "", 0, ""},
        {"an exchange reached through a macro's call", throughMacro, 0,
         {"PASS Init1 device 0 range: 128 of 128 match"},
         "AMD paths: cl_khr_subgroups not emulated: out of the rewrite's reach: the call to firstLane is in a macro", "",
         2, "the call to firstLane is in a macro or a header at line "},
        {"an exchange after the spare work-items return", afterEarlyReturn, 0,
         {"PASS Init1 device 0 range: 128 of 128 match"},
         "AMD paths: cl_khr_subgroups not emulated: sub-group calls not uniform over the work-group (line ", "", 1,
         "not emulated, sub-group calls not uniform over the work-group (line "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testproc::TempDir dir;
        const testproc::Outcome outcome = sweep(dir, c.source, {"-k", "Init1", "--json", "out.json"});
        EXPECT_EQ(outcome.exitStatus, c.exitStatus) << outcome.out << outcome.err;
        std::vector<std::string> runs = testproc::linesStarting(outcome.out, "PASS Init1");
        const std::vector<std::string> failed = testproc::linesStarting(outcome.out, "FAIL Init1");
        runs.insert(runs.end(), failed.begin(), failed.end());
        ASSERT_EQ(runs.size(), c.runLines.size()) << outcome.out;
        for (std::size_t r = 0; r < runs.size(); ++r)
            EXPECT_EQ(runs[r].substr(0, c.runLines[r].size()), c.runLines[r]) << outcome.out;
        const auto amdLines = testproc::entriesStarting(outcome.out, "AMD paths");
        ASSERT_FALSE(amdLines.empty()) << outcome.out;
        EXPECT_EQ(amdLines[0].substr(0, c.amdPaths.size()), c.amdPaths) << outcome.out;
        const auto hints = testproc::entriesStarting(outcome.out, "hint for Init1");
        EXPECT_EQ(hints.size(), c.hint.empty() ? 0u : 1u) << outcome.out;
        if (!hints.empty()) {
            EXPECT_TRUE(contains(hints[0], c.hint)) << hints[0];
        }
        // Every line fits 120 columns, a longer one going on indented, but a
        // command that repeats a run, which a shell takes whole.
        for (const std::string& line : testproc::lines(outcome.out))
            if (line.rfind("  run it alone: ", 0) != 0) {
                EXPECT_LE(line.size(), 120u) << line;
            }
        const auto json = nlohmann::json::parse(testproc::readFile(dir.file("out.json")));
        EXPECT_EQ(json.at("amd_paths").at("lines_not_run_here"), c.linesNotRun);
        std::vector<unsigned> sizes;
        for (const auto& run : json.at("runs"))
            if (!run.at("sub_group_size").is_null()) sizes.push_back(run.at("sub_group_size").get<unsigned>());
        std::sort(sizes.begin(), sizes.end());
        const std::vector<unsigned> wanted = c.linesNotRun > 0                 ? std::vector<unsigned>{}
                                             : c.runLines.size() == 2 ? std::vector<unsigned>{32, 64}
                                                                      : std::vector<unsigned>{64};
        EXPECT_EQ(sizes, wanted);
        if (c.linesNotRun == 0) continue;
        // The lines only the emulation would run, each under the extension's macro, with the reason.
        const auto notRun = testproc::entriesStarting(outcome.out, "not run here: ");
        ASSERT_EQ(notRun.size(), c.linesNotRun) << outcome.out;
        for (const std::string& line : notRun) {
            EXPECT_TRUE(contains(line, "under cl_khr_subgroups (compiled for gfx900 and gfx1030)")) << line;
            EXPECT_TRUE(contains(line, c.notRunReason)) << line;
        }
    }
}

#ifdef KERNELSWEEP_HAS_COMGR
// --isa names, per target, the lines its macros choose that a check device does
// not compile: here a branch for waves of 32, which gfx900's macros pass over.
TEST(AmdPathsIsa, NamesTheLinesOfEachTargetNoCheckRuns) {
    testproc::TempDir dir;
    dir.write("kernels.cl",
              "kernel void Init1(global const uint* cache, global uint* result, uint itemCount,\n"
              "                  uint itemsToDerive, uint startIndex) {\n"
              "#if __AMDGCN_WAVEFRONT_SIZE == 32\n"
              "  result[0] = 32;\n"
              "#else\n"
              "  result[0] = 64;\n"
              "#endif\n"
              "}\n");
    testproc::Launch launch;
    launch.argv = {KERNELSWEEP, "--isa", "gfx900,gfx1030", "-k", "Init1"};
    launch.workingDirectory = dir.path();
    const testproc::Outcome outcome = testproc::runToEnd(launch, std::chrono::seconds(300));
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.out << outcome.err;
    EXPECT_EQ(testproc::linesStarting(outcome.out, "gfx1030: not run here: "),
              std::vector<std::string>{
                  "gfx1030: not run here: kernels.cl:4, under __AMDGCN_WAVEFRONT_SIZE=32 (compiled for gfx1030 only)"})
        << outcome.out;
    EXPECT_TRUE(testproc::linesStarting(outcome.out, "gfx900: not run here: ").empty()) << outcome.out;
}
#endif

}  // namespace
