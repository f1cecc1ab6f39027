// The source rewrite for the sub-group emulation, driven by clang-15's syntax
// trees of the source for both AMD targets: the scratch declared in each
// kernel that reaches a value exchange, passed as a last parameter through
// every function on the way (prototypes, empty and (void) lists too) and at
// every call of them, on the same lines; calls it cannot reach named.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernelsweep/amd_paths/clang_runner.h"
#include "kernelsweep/amd_paths/sub_group_rewrite.h"

namespace {

using kernelsweep::amd_paths::rewriteForSubGroups;
using kernelsweep::amd_paths::SubGroupRewrite;

std::string syntaxTree(const std::string& source, const std::string& target) {
    const kernelsweep::amd_paths::Clang15 clang;
    const auto run = clang.run({"-x", "cl", "-cl-std=CL2.0", "-nogpulib", "-target", "amdgcn-amd-amdhsa",
                                "-mcpu=" + target, "-Xclang", "-finclude-default-header", "-fsyntax-only", "-Xclang",
                                "-ast-dump=json", "-"},
                               source);
    return run.out;
}

SubGroupRewrite rewritten(const std::string& source) {
    return rewriteForSubGroups(source, {syntaxTree(source, "gfx900"), syntaxTree(source, "gfx1030")});
}

struct Case {
    const char* what;
    std::string source;
    std::string expected;  // the rewritten text; the source itself when nothing changes
    bool uses;
    std::vector<std::string> kernels;
    std::string unreachable;  // the start of the reason, or empty
};

const std::string kChain =
    "uint share(uint x);\n"
    "uint firstLane(void);\n"
    "#ifdef cl_khr_subgroups\n"
    "uint share(uint x) { return sub_group_broadcast(x, 0u) + firstLane(); }\n"
    "uint firstLane(void) { return sub_group_reduce_min(get_sub_group_local_id()); }\n"
    "uint narrow() { return sub_group_scan_inclusive_add(1u); }\n"
    "#endif\n"
    "uint pass(uint x) {\n"
    "#if __AMDGCN_WAVEFRONT_SIZE == 32\n"
    "    x += narrow();\n"
    "#endif\n"
    "    return share(x); }\n"
    "kernel void K(global uint* out) { out[get_global_id(0)] = pass(1u); }\n"
    "kernel void Ids(global uint* out) { out[0] = get_sub_group_id(); }\n"
    "kernel void Plain(global uint* out) { out[0] = 1u; }\n";

const std::string kChainRewritten =
    "uint share(uint x, local ulong* kernelsweep_sub_groups);\n"
    "uint firstLane(local ulong* kernelsweep_sub_groups);\n"
    "#ifdef cl_khr_subgroups\n"
    "uint share(uint x, local ulong* kernelsweep_sub_groups) { return sub_group_broadcast(x, 0u) + "
    "firstLane(kernelsweep_sub_groups); }\n"
    "uint firstLane(local ulong* kernelsweep_sub_groups) { return "
    "sub_group_reduce_min(get_sub_group_local_id()); }\n"
    "uint narrow(local ulong* kernelsweep_sub_groups) { return sub_group_scan_inclusive_add(1u); }\n"
    "#endif\n"
    "uint pass(uint x, local ulong* kernelsweep_sub_groups) {\n"
    "#if __AMDGCN_WAVEFRONT_SIZE == 32\n"
    "    x += narrow(kernelsweep_sub_groups);\n"
    "#endif\n"
    "    return share(x, kernelsweep_sub_groups); }\n"
    "kernel void K(global uint* out) { local ulong kernelsweep_sub_groups[KERNELSWEEP_SG_MAX_GROUP]; "
    "out[get_global_id(0)] = pass(1u, kernelsweep_sub_groups); }\n"
    "kernel void Ids(global uint* out) { out[0] = get_sub_group_id(); }\n"
    "kernel void Plain(global uint* out) { out[0] = 1u; }\n";

const std::string kThroughMacro =
    "uint share(uint x) { return sub_group_broadcast(x, 0u); }\n"
    "#define SHARED(x) share(x)\n"
    "kernel void K(global uint* out) {\n"
    "    out[0] = SHARED(out[1]);\n"
    "}\n";

const std::string kNone = "kernel void K(global uint* out) { out[0] = get_local_id(0); }\n";

TEST(SubGroupRewrite, TheScratchReachesEveryExchangeThroughTheCallsOnTheSameLines) {
    const std::vector<Case> cases = {
        {"a kernel reaching exchanges through helpers, one only under wave 32", kChain, kChainRewritten, true,
         {"Ids", "K"}, ""},
        {"an exchange reached through a call written in a macro", kThroughMacro, kThroughMacro, true, {"K"},
         "the call to share is in a macro or a header at line 4"},
        {"no sub-group call", kNone, kNone, false, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SubGroupRewrite rewrite = rewritten(c.source);
        EXPECT_EQ(rewrite.usesSubGroups, c.uses);
        std::vector<std::string> kernels = rewrite.kernels;
        std::sort(kernels.begin(), kernels.end());
        EXPECT_EQ(kernels, c.kernels);
        EXPECT_EQ(rewrite.unreachable.substr(0, c.unreachable.size()), c.unreachable) << rewrite.unreachable;
        EXPECT_EQ(rewrite.unreachable.empty(), c.unreachable.empty()) << rewrite.unreachable;
        EXPECT_EQ(rewrite.text, c.expected);
        EXPECT_EQ(std::count(rewrite.text.begin(), rewrite.text.end(), '\n'),
                  std::count(c.source.begin(), c.source.end(), '\n'));
    }
}

// The rewritten source compiles for the AMD target as it did before, with
// the prelude's scratch size defined, and a tree clang could not give (no
// compiler) changes nothing.
TEST(SubGroupRewrite, TheRewrittenSourceCompilesAndNoTreeChangesNothing) {
    const SubGroupRewrite rewrite = rewritten(kChain);
    const kernelsweep::amd_paths::Clang15 clang;
    const auto run = clang.run({"-x", "cl", "-cl-std=CL2.0", "-nogpulib", "-target", "amdgcn-amd-amdhsa",
                                "-mcpu=gfx900", "-Xclang", "-finclude-default-header", "-fsyntax-only",
                                "-DKERNELSWEEP_SG_MAX_GROUP=1024", "-"},
                               rewrite.text);
    EXPECT_EQ(run.status, 0) << run.err;
    const SubGroupRewrite none = rewriteForSubGroups(kChain, {"", "not json"});
    EXPECT_FALSE(none.usesSubGroups);
    EXPECT_EQ(none.text, kChain);
}

}  // namespace
