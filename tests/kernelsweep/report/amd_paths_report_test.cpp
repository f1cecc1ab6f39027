// The AMD paths' lines of the text report: every line within the terminal's
// 120 columns, a longer one going on indented by two spaces, with its words
// as they are.

#include "kernelsweep/report/amd_paths_report.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "kernelsweep/format/wrapped_line.h"
#include "text_lines.h"

namespace kernelsweep {
namespace {

// Builds a not-run range in kernels.cl with targetsCompared set to 2. Against that count, the
// expected lines read one listed target as "compiled for gfx1030 only" and both as "gfx900 and
// gfx1030".
amd_paths::NotRunRange range(unsigned first, unsigned last, const std::string& condition,
                             std::vector<std::string> targets, const std::string& reason) {
    amd_paths::NotRunRange r;
    r.file = "kernels.cl";
    r.first = first;
    r.last = last;
    r.condition = condition;
    r.targets = std::move(targets);
    r.targetsCompared = 2;
    r.reason = reason;
    return r;
}

// name labels the parameter in gtest output through the operator<< below.
struct Case {
    const char* name;
    amd_paths::AmdPaths paths;
    std::vector<std::string> entries;  // the lines as they read unwrapped
};

// Lets gtest print a failing parameter by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

Case assemblyNotRun() {
    Case c{"inline assembly not run, with the compiler's reason", {}, {}};
    c.paths.compared = true;
    c.paths.fallbacks = {"__AMDGCN__ not emulated: kernels.cl:190:13: error: invalid instruction mnemonic "
                         "'v_lshlrev_b64'"};
    c.paths.notRunHere = {range(188, 192, "under __AMDGCN__", {"gfx900", "gfx1030"},
                                "not emulated, kernels.cl:190:13: error: invalid instruction mnemonic "
                                "'v_lshlrev_b64'")};
    c.entries = {"AMD paths: __AMDGCN__ not emulated: kernels.cl:190:13: error: invalid instruction mnemonic "
                 "'v_lshlrev_b64'",
                 "not run here: kernels.cl:188-192, under __AMDGCN__ (compiled for gfx900 and gfx1030): not emulated, "
                 "kernels.cl:190:13: error: invalid instruction mnemonic 'v_lshlrev_b64'"};
    return c;
}

// A one-line range prints as "kernels.cl:12" with no dash. An empty reason drops both the colon
// and the reason.
Case subGroupsNotRun() {
    Case c{"sub-group lines of two ranges, one without a reason", {}, {}};
    c.paths.compared = true;
    c.paths.notRunHere = {
        range(12, 12, "under cl_khr_subgroups", {"gfx900", "gfx1030"},
              "cl_khr_subgroups not emulated: sub-group calls not uniform over the work-group (line 12)"),
        range(40, 41, "under __AMDGCN_WAVEFRONT_SIZE=32", {"gfx1030"}, "")};
    c.entries = {"not run here: kernels.cl:12, under cl_khr_subgroups (compiled for gfx900 and gfx1030): "
                 "cl_khr_subgroups not emulated: sub-group calls not uniform over the work-group (line 12)",
                 "not run here: kernels.cl:40-41, under __AMDGCN_WAVEFRONT_SIZE=32 (compiled for gfx1030 only)"};
    return c;
}

// With compared false, the notCompared text gets its own "AMD paths not compared: " line, after
// the emulation and second-target lines. Emulations are joined by "; " and kernel names by ", ".
Case manyEmulated() {
    Case c{"emulations, kernels run with both macro sets, and no comparison", {}, {}};
    c.paths.compared = false;
    c.paths.notCompared = "the source does not preprocess for gfx1030: kernels.cl:3:2: error: no such target "
                          "here, and nothing else could be compared";
    c.paths.emulated = {"cl_amd_media_ops emulated (amd_bitalign, amd_bytealign)",
                        "AMD built-ins emulated (__builtin_amdgcn_alignbit, __builtin_amdgcn_perm)",
                        "cl_khr_subgroups emulated (sub_group_reduce_add)"};
    c.paths.secondTargetKernels = {"WaveAs64", "ReduceBySubGroupOfALongName"};
    c.entries = {"AMD paths: cl_amd_media_ops emulated (amd_bitalign, amd_bytealign); AMD built-ins emulated "
                 "(__builtin_amdgcn_alignbit, __builtin_amdgcn_perm); cl_khr_subgroups emulated "
                 "(sub_group_reduce_add), with gfx900's macros",
                 "AMD paths: WaveAs64, ReduceBySubGroupOfALongName run with gfx900 macros (wave 64) and again with "
                 "gfx1030 macros (wave 32): their code differs between the two",
                 "AMD paths not compared: the source does not preprocess for gfx1030: kernels.cl:3:2: error: no such "
                 "target here, and nothing else could be compared"};
    return c;
}

class AmdPathsLines : public ::testing::TestWithParam<Case> {};

TEST_P(AmdPathsLines, FitTheTerminalAndKeepTheirWords) {
    const Case& c = GetParam();
    // Both report parts are joined as they would be printed. The text must end in a newline, each
    // physical line must fit in kTerminalColumns, and the lines rejoined from their indented
    // continuations must equal entries.
    const std::string text = amdPathsLines(c.paths) + notRunHereLines(c.paths);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    for (const std::string& line : testproc::lines(text)) {
        EXPECT_LE(line.size(), kTerminalColumns) << line;
    }
    EXPECT_EQ(testproc::unwrappedLines(text), c.entries) << text;
}

// Each case is built once, when the suite is instantiated, and the three run as separate
// parameterised tests.
INSTANTIATE_TEST_SUITE_P(Paths, AmdPathsLines, ::testing::Values(assemblyNotRun(), subGroupsNotRun(), manyEmulated()));

}  // namespace
}  // namespace kernelsweep
