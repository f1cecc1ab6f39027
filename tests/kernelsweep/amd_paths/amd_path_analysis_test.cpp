// Which lines only AMD's targets compile, found by preprocessing both sides with
// clang-15: AMD branches chosen in several ways, emulated ones run here, the
// rest named with the condition that hides them and, where the prelude could
// not take them, the compiler's first error.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernelsweep/amd_paths/amd_path_analysis.h"
#include "kernelsweep/amd_paths/prelude.h"
#include "temp_dir.h"

namespace {

using namespace kernelsweep::amd_paths;

// PoCL's CPU device as this machine's clinfo shows it.
const CheckDeviceView kPocl{"OpenCL C 1.2 pocl",
                            "cl_khr_byte_addressable_store cl_khr_global_int32_base_atomics "
                            "cl_khr_global_int32_extended_atomics cl_khr_local_int32_base_atomics "
                            "cl_khr_local_int32_extended_atomics cl_khr_3d_image_writes cl_khr_fp16 "
                            "cl_khr_int64_base_atomics cl_khr_int64_extended_atomics cl_khr_fp64"};

// One kernel source and what analyzing it must report: the not-run descriptions in order, the
// emulated features, and whether the analysis used any prelude features, which the test reads as
// features being nonzero.
struct Source {
    const char* what;
    const char* text;
    // These are compared after the test's loop removes every occurrence of the temporary directory
    // plus its slash, so each entry starts with the bare kernels.cl.
    std::vector<std::string> ranges;    // describeRange of each, in order
    std::vector<std::string> emulated;  // AmdPaths::emulated
    bool prelude;                       // the check device builds with the prelude
};

// All sources are checked against the same check device and options. The first two expect a range
// ending in the compiler's first error, with no emulation and no prelude. The fourth keeps the
// emulated rotate yet still names the assembly line. The wave-size source names only the gfx1030
// branch, with no error after it. The last expects nothing; its #ifdef names cl_khr_fp64, which
// kPocl lists.
const std::vector<Source> kSources = {
    {"the #else of #ifndef __AMDGCN__, in inline assembly",
     "#ifndef __AMDGCN__\n"                                                              // 1
     "uint rot(uint x, uint n) { return rotate(x, n); }\n"                               // 2
     "#else\n"                                                                           // 3
     "uint rot(uint x, uint n) {\n"                                                      // 4
     "  uint r;\n"                                                                       // 5
     "  __asm__(\"v_alignbit_b32 %0, %1, %1, %2\" : \"=v\"(r) : \"v\"(x), \"v\"(n));\n"  // 6
     "  return r;\n"                                                                     // 7
     "}\n"                                                                               // 8
     "#endif\n"
     "kernel void k(global uint* o) { o[0] = rot(o[0], 3u); }\n",
     {"kernels.cl:4-8, under __AMDGCN__ (compiled for gfx900 and gfx1030): not emulated, kernels.cl:6:11: error: "
      "invalid instruction mnemonic 'v_alignbit_b32'"},
     {},
     false},
    {"a user's macro chosen by __AMDGCN__, around a built-in the prelude lacks",
     "#ifdef __AMDGCN__\n"
     "#define USE_MBCNT 1\n"
     "#else\n"
     "#define USE_MBCNT 0\n"
     "#endif\n"
     "kernel void k(global uint* o) {\n"
     "#if USE_MBCNT\n"
     "  o[0] = __builtin_amdgcn_mbcnt_lo(~0u, 0u);\n"  // 8
     "#else\n"
     "  o[0] = 0;\n"
     "#endif\n"
     "}\n",
     {"kernels.cl:8, under __AMDGCN__ (compiled for gfx900 and gfx1030): not emulated, kernels.cl:8:10: error: use of "
      "undeclared identifier '__builtin_amdgcn_mbcnt_lo'"},
     {},
     false},
    {"a rotate under cl_amd_media_ops, emulated",
     "#ifdef cl_amd_media_ops\n"
     "#pragma OPENCL EXTENSION cl_amd_media_ops : enable\n"
     "#define ROT(x, n) amd_bitalign((x), (x), 32u - (n))\n"
     "#else\n"
     "#define ROT(x, n) rotate((x), (uint)(n))\n"
     "#endif\n"
     "kernel void k(global uint* o) { o[0] = ROT(o[0], 3u); }\n",
     {},
     {"cl_amd_media_ops emulated (amd_bitalign)"},
     true},
    {"feature by feature: assembly under __AMDGCN__ left out, the rotate under cl_amd_media_ops kept",
     "#ifdef cl_amd_media_ops\n"
     "#define ROT(x, n) amd_bitalign((x), (x), 32u - (n))\n"
     "#else\n"
     "#define ROT(x, n) rotate((x), (uint)(n))\n"
     "#endif\n"
     "uint helper(uint x) {\n"
     "#ifdef __AMDGCN__\n"
     "  __asm__ volatile(\"s_nop 0\");\n"  // 8
     "#endif\n"
     "  return ROT(x, 5u);\n"
     "}\n"
     "kernel void used(global uint* o) { o[0] = helper(o[0]); }\n"
     "kernel void other(global uint* o) { o[0] = 1; }\n",
     {"kernels.cl:8, under __AMDGCN__ (compiled for gfx900 and gfx1030): not emulated, kernels.cl:8:20: error: "
      "invalid instruction mnemonic 's_nop'"},
     {"cl_amd_media_ops emulated (amd_bitalign)"},
     true},
    {"the wave size chooses: the gfx1030 branch is not run with gfx900's macros",
     "kernel void k(global uint* o) {\n"
     "#if __AMDGCN_WAVEFRONT_SIZE == 32\n"
     "  o[0] = 32;\n"
     "#else\n"
     "  o[0] = 64;\n"
     "#endif\n"
     "}\n",
     {"kernels.cl:3, under __AMDGCN_WAVEFRONT_SIZE=32 (compiled for gfx1030 only)"},
     {},
     false},
    {"sub-groups, which the check device lacks: emulated",
     "kernel void k(global uint* o) {\n"
     "#ifdef cl_khr_subgroups\n"
     "  o[0] = sub_group_broadcast(o[0], 0u);\n"
     "  o[1] = get_sub_group_size();\n"
     "#endif\n"
     "}\n",
     {},
     {"sub-groups emulated (get_sub_group_size, sub_group_broadcast)"},
     true},
    {"no AMD path at all",
     "kernel void k(global uint* o) {\n#ifdef cl_khr_fp64\n  o[0] = (uint)(double)1.0;\n#endif\n}\n",
     {},
     {},
     false},
};

// Every source is written to the same kernels.cl in one temporary directory before it is analyzed,
// so each analysis reads only that source's text.
TEST(AmdPathAnalysis, NamesTheLinesOnlyAmdTargetsCompile) {
    testproc::TempDir dir;
    // This is built once and shared by every source; its compiler path is fixed when it is
    // constructed, as the last test relies on.
    const Clang15 clang;
    for (const Source& source : kSources) {
        SCOPED_TRACE(source.what);
        const std::string path = dir.file("kernels.cl");
        dir.write("kernels.cl", source.text);
        // The request carries the full path, the same text that was written, the build options,
        // and the device whose version and extension strings the analysis checks against.
        const AmdPaths paths = analyzeAmdPaths({path, source.text, "-cl-std=CL2.0 -Werror", kPocl}, clang);
        // A source that could not be compared ends the test here and prints the analysis's stated
        // reason, since the expectations below would not apply.
        ASSERT_TRUE(paths.compared) << paths.notCompared;
        std::vector<std::string> ranges;
        for (const NotRunRange& range : paths.notRunHere) {
            std::string text = describeRange(range);
            // This removes every occurrence, not just the first, because one description can name
            // the file twice: for the first source, both kernels.cl:4-8 and the error's
            // kernels.cl:6:11 carry the directory.
            for (std::size_t at; (at = text.find(dir.path() + "/")) != std::string::npos;)
                text.erase(at, dir.path().size() + 1);
            ranges.push_back(text);
        }
        EXPECT_EQ(ranges, source.ranges);
        EXPECT_EQ(paths.emulated, source.emulated);
        // On a mismatch, the raw features value is printed to show which features were chosen.
        EXPECT_EQ(paths.features != 0, source.prelude) << paths.features;
    }
}

// The kernels whose code the second target's macros change, through the
// kernel itself, a helper it calls or a table it reads, run with both sets;
// the lines only that set compiles are then run, not named.
TEST(AmdPathAnalysis, KernelsWhoseCodeTheWaveSizeChangesRunWithBothTargets) {
    // secondTargetKernels lists, in order, the kernels expected to run also with the second
    // target's macros; ranges holds descriptions cut just after ": not run, ".
    struct Case {
        const char* what;
        const char* text;
        std::vector<std::string> secondTargetKernels;
        std::vector<std::string> ranges;
    };
    // In the first case, Helper, Table and Itself each reach __AMDGCN_WAVEFRONT_SIZE or
    // __gfx1030__: through step, through scaled's table[1], or directly. Plain does not. Since
    // those three run with both targets, no range is named. In the second case, only the uncalled
    // helper depends on the wave size, and Plain's __AMDGCN__ test is expected to add nothing. In
    // the third case, the wave-32 path is inline assembly, so it is expected as a range and Asm is
    // not listed.
    const std::vector<Case> cases = {
        {"in the kernel, a helper it calls, a table it reads",
         "inline uint step(uint x) {\n"                                  // 1
         "#if __AMDGCN_WAVEFRONT_SIZE == 64\n"                           // 2
         "  return x + 1;\n"                                             // 3
         "#else\n"                                                       // 4
         "  return x + 2;\n"                                             // 5
         "#endif\n"                                                      // 6
         "}\n"                                                           // 7
         "constant uint table[2] = {1, __AMDGCN_WAVEFRONT_SIZE};\n"      // 8
         "uint scaled(uint x) { return x * table[1]; }\n"                // 9
         "kernel void Helper(global uint* r) { r[0] = step(r[1]); }\n"   // 10
         "kernel void Plain(global uint* r) { r[0] = r[1] * 2; }\n"      // 11
         "kernel void Table(global uint* r) { r[0] = scaled(r[1]); }\n"  // 12
         "kernel void Itself(global uint* r) {\n"                        // 13
         "#ifdef __gfx1030__\n"                                          // 14
         "  r[0] = 1;\n"                                                 // 15
         "#endif\n"                                                      // 16
         "}\n",                                                          // 17
         {"Helper", "Table", "Itself"},
         {}},
        {"a difference in a helper no kernel calls",
         "uint unused(uint x) { return x + __AMDGCN_WAVEFRONT_SIZE; }\n"
         "kernel void Plain(global uint* r) {\n#ifdef __AMDGCN__\n  r[0] = 1;\n#endif\n}\n",
         {},
         {}},
        {"the second target's path in inline assembly: named, not run",
         "kernel void Asm(global uint* r) {\n"  // 1
         "#if __AMDGCN_WAVEFRONT_SIZE == 32\n"  // 2
         "  __asm__(\"v_nop\");\n"              // 3
         "#elif defined(__AMDGCN__)\n"          // 4
         "  r[0] = 64;\n"                       // 5
         "#else\n"                              // 6
         "  r[0] = 1;\n"                        // 7
         "#endif\n"                             // 8
         "}\n",
         {},
         {"kernels.cl:3, under __AMDGCN_WAVEFRONT_SIZE=32 (compiled for gfx1030 only): not run, "}},
    };
    testproc::TempDir dir;
    const Clang15 clang;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("kernels.cl");
        dir.write("kernels.cl", c.text);
        AmdPathRequest request{path, c.text, "-cl-std=CL2.0 -Werror", kPocl};
        // One list serves all cases, so each source defines only some of these names.
        request.kernels = {"Helper", "Plain", "Table", "Itself", "Asm"};
        const AmdPaths paths = analyzeAmdPaths(request, clang);
        ASSERT_TRUE(paths.compared) << paths.notCompared;
        // Every case here expects the prelude in use, unlike several sources in the first test.
        EXPECT_NE(paths.features, 0u);
        EXPECT_EQ(paths.secondTargetKernels, c.secondTargetKernels);
        std::vector<std::string> ranges;
        for (const NotRunRange& range : paths.notRunHere) {
            std::string text = describeRange(range);
            // Only the leading directory is cut, on the premise that each description starts with
            // the full path.
            text.erase(0, dir.path().size() + 1);
            // The compiler's own words after the reason's start.
            const std::size_t reason = text.find(": not run, ");
            // 11 is the length of ": not run, ", so the kept text ends with it, as the third
            // case's expectation does; a description without that marker is kept whole.
            ranges.push_back(reason == std::string::npos ? text : text.substr(0, reason + 11));
        }
        EXPECT_EQ(ranges, c.ranges);
    }
}

// The compiler path is read from KERNELSWEEP_CLANG while Clang15 is constructed, so setting it
// only around the construction is enough. Unsetting it keeps it away from later constructions in
// this process.
TEST(AmdPathAnalysis, WithoutTheCompilerNothingIsCompared) {
    setenv("KERNELSWEEP_CLANG", "/nonexistent/clang-15", 1);
    const Clang15 missing;
    unsetenv("KERNELSWEEP_CLANG");
    // With empty build options, the analysis is expected to report that nothing was compared and
    // to name the program it could not start.
    const AmdPaths paths = analyzeAmdPaths({"kernels.cl", "kernel void k() {}\n", "", kPocl}, missing);
    EXPECT_FALSE(paths.compared);
    EXPECT_NE(paths.notCompared.find("cannot run /nonexistent/clang-15"), std::string::npos) << paths.notCompared;
}

}  // namespace
