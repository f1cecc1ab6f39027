// The divergence analysis that keeps kernels off the sub-group emulation when
// part of a work-group may skip a call that waits for all of it: from clang-15's
// syntax tree of small kernels, which calls are found divergent, and where.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernelsweep/amd_paths/clang_runner.h"
#include "kernelsweep/amd_paths/sub_group_uniformity.h"

namespace {

using kernelsweep::amd_paths::DivergentCall;
using kernelsweep::amd_paths::divergentSubGroupCalls;

// Asks clang for gfx900's JSON syntax tree of source, with the default OpenCL header included so
// the sub-group builtins are declared; the JSON on standard output is what the analysis reads.
std::string syntaxTree(const std::string& source) {
    const kernelsweep::amd_paths::Clang15 clang;
    const auto run =
        clang.run({"-x", "cl", "-cl-std=CL2.0", "-nogpulib", "-target", "amdgcn-amd-amdhsa", "-mcpu=gfx900", "-Xclang",
                   "-finclude-default-header", "-fsyntax-only", "-Xclang", "-ast-dump=json", "-"},
                  source);
    // EXPECT_EQ records a rejected source as a test failure but lets the case go on with whatever
    // clang printed, so each case's kernel must compile as written.
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

unsigned lineOf(const std::string& text, std::size_t offset) {
    unsigned line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        line += text[i] == '\n';
    return line;
}

struct Case {
    const char* what;
    std::string source;
    std::vector<std::string> divergent;  // "builtin:line" for each call found, in the source's order
};

TEST(SubGroupUniformity, CallsUnderWorkItemDependentControlAreFoundAndUniformOnesAreNot) {
    // Each case lists the calls it expects to be divergent. An empty list means every sub-group
    // call is reached by all of the work-group or by none of it, as with loops bounded by
    // constants or kernel arguments and returns that depend only on arguments.
    const std::vector<Case> cases = {
        {"a call after the spare work-items return",
         "kernel void K(global uint* out, uint n) {\n"
         "    uint gid = (uint)get_global_id(0);\n"
         "    if (gid >= n) return;\n"
         "    out[gid] = sub_group_broadcast(gid, 0u);\n"
         "}\n",
         {"sub_group_broadcast:4"}},
        {"a loop with a uniform bound, exchanges in its body and after it",
         "kernel void K(global uint* out) {\n"
         "    uint x = (uint)get_local_id(0);\n"
         "    for (int r = 0; r < 64; ++r) {\n"
         "        x ^= sub_group_broadcast(x, 1u);\n"
         "        if (x == 7u) x = 0u;\n"
         "    }\n"
         "    sub_group_barrier(CLK_LOCAL_MEM_FENCE);\n"
         "    out[get_global_id(0)] = sub_group_reduce_add(x);\n"
         "}\n",
         {}},
        {"conditions and an early return on kernel arguments and constants",
         "constant uint kRounds = 3u;\n"
         "kernel void K(global uint* out, uint n, uint mode) {\n"
         "    uint y = n * 2u;\n"
         "    if (mode == 0u) return;\n"
         "    for (uint r = 0; r < y; ++r)\n"
         "        out[r] = (mode > kRounds) ? sub_group_reduce_max(r) : sub_group_any(out[r] != 0u);\n"
         "    while (y < n) {\n"
         "        out[y] = sub_group_reduce_add(y);\n"
         "        y += 2u;\n"
         "    }\n"
         "}\n",
         {}},
        {"a condition through local variables set from the local id",
         "kernel void K(global uint* out) {\n"
         "    uint lid = (uint)get_local_id(0);\n"
         "    uint half_ = lid / 2u;\n"
         "    uint pick;\n"
         "    pick = half_ + 1u;\n"
         "    uint v = 0u;\n"
         "    while (pick > 3u) {\n"
         "        v = sub_group_scan_inclusive_add(v);\n"
         "        pick -= 1u;\n"
         "    }\n"
         "    out[0] = (half_ & 1u) ? sub_group_broadcast(v, 0u) : 0u;\n"
         "}\n",
         {"sub_group_scan_inclusive_add:8", "sub_group_broadcast:11"}},
        {"a helper called under a divergent if, and its argument's value",
         "uint share(uint x) { return sub_group_broadcast(x, 0u); }\n"
         "uint test(uint x) { return (x & 1u) ? sub_group_reduce_min(x) : 0u; }\n"
         "kernel void K(global uint* out, uint n) {\n"
         "    uint g = (uint)get_global_id(0);\n"
         "    if (g < n) out[g] = share(g);\n"
         "    out[n] = test(g) + share(n);\n"
         "}\n",
         {"sub_group_broadcast:1", "sub_group_reduce_min:2"}},
        {"a break under a work-item condition, and a value written under one",
         "kernel void K(global uint* out, uint n) {\n"
         "    uint flag = 0u;\n"
         "    for (uint r = 0; r < n; ++r) {\n"
         "        out[r] = sub_group_reduce_add(r);\n"
         "        if (get_sub_group_local_id() == r) break;\n"
         "    }\n"
         "    if (get_local_id(0) == 0) flag = 1u;\n"
         "    if (flag != 0u) sub_group_barrier(CLK_LOCAL_MEM_FENCE);\n"
         "    out[n] = sub_group_all(flag != 0u);\n"
         "}\n",
         {"sub_group_reduce_add:4", "sub_group_barrier:8"}},
        {"queries under divergence wait for no one; a macro's call is placed where it is used",
         "#define SHARE(x) sub_group_broadcast(x, 0u)\n"
         "kernel void K(global uint* out) {\n"
         "    uint lid = (uint)get_local_id(0);\n"
         "    if (lid < 5u) out[lid] = get_sub_group_id() + get_sub_group_local_id();\n"
         "    if (lid > 9u && SHARE(lid) > 0u) out[0] = 1u;\n"
         "}\n",
         {"sub_group_broadcast:5"}},
    };
    // found keeps the order divergentSubGroupCalls returns, so comparing it with the expected list
    // also checks that the calls come in source order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> found;
        // Each call becomes builtin:line through lineOf; a broadcast whose offset falls on the
        // source's fourth line gives "sub_group_broadcast:4", and a call written in a macro is
        // checked against the line where the macro is used.
        for (const DivergentCall& call : divergentSubGroupCalls(syntaxTree(c.source)))
            found.push_back(call.builtin + ":" + std::to_string(lineOf(c.source, call.offset)));
        EXPECT_EQ(found, c.divergent);
    }
}

// No tree (no compiler, or a source clang rejected) finds nothing to refuse.
TEST(SubGroupUniformity, NoTreeFindsNothing) {
    // "{}" is valid JSON with no nodes, so it covers a tree that parses but holds nothing, beside
    // the empty string and text that fails to parse.
    for (const std::string tree : {"", "not json", "{}"})
        EXPECT_TRUE(divergentSubGroupCalls(tree).empty()) << tree;
}

}  // namespace
