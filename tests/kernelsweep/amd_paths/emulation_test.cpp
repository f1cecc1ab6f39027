// Every emulation of the prelude, run on the stand-in GPU (PoCL) inside a kernel,
// against values worked out by hand from the published definitions: the edge
// cases of shifts (0, 31, 32 and above), byte selectors, field widths of 0 and
// 32, and each vector width of the overloads.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "kernelsweep/amd_paths/prelude.h"
#include "standin_device.h"

namespace {

using kernelsweep::amd_paths::AmdTarget;
using kernelsweep::amd_paths::kAllFeatures;
using kernelsweep::amd_paths::makePrelude;
using kernelsweep::amd_paths::withPrelude;

// One call: the expression sees a, b and c as uint values read from a buffer,
// so nothing is folded away at compile time, and is converted to uint.
struct Case {
    // The expression is pasted verbatim into the generated kernel inside (uint)( ), so it must be
    // a complete OpenCL C expression over a, b and c; that cast decides how a float or long result
    // becomes the stored word.
    const char* expression;
    // These are stored as the case's three consecutive input words: case i reads in[3i], in[3i+1]
    // and in[3i+2].
    std::uint32_t a, b, c;
    // This is compared exactly with out[i]. For amd_bitalign with c = 33, c & 31 is 1, and
    // 0x0123456789abcdef >> 1 is 0x0091a2b3c4d5e6f7, whose low 32 bits give the expected
    // 0xc4d5e6f7.
    std::uint32_t expected;
};

// a:b below is mostly 0x01234567:0x89abcdef, whose bytes from the low end are
// ef cd ab 89 67 45 23 01.
const std::vector<Case> kCases = {
    // amd_bitalign: (a:b >> (c & 31)), low 32 bits.
    {"amd_bitalign(a, b, c)", 0x01234567, 0x89abcdef, 0, 0x89abcdef},
    {"amd_bitalign(a, b, c)", 0x01234567, 0x89abcdef, 4, 0x789abcde},
    {"amd_bitalign(a, b, c)", 0x01234567, 0x89abcdef, 31, 0x02468acf},
    {"amd_bitalign(a, b, c)", 0x01234567, 0x89abcdef, 32, 0x89abcdef},
    {"amd_bitalign(a, b, c)", 0x01234567, 0x89abcdef, 33, 0xc4d5e6f7},
    {"amd_bitalign(a, b, c)", 0x01234567, 0x89abcdef, 0xffffffff, 0x02468acf},
    {"amd_bitalign(a, a, c)", 0x80000001, 0, 1, 0xc0000000},
    {"amd_bitalign((uint2)(a), (uint2)(b), (uint2)(0, c)).s1", 0x01234567, 0x89abcdef, 33, 0xc4d5e6f7},
    {"amd_bitalign((uint3)(a), (uint3)(b), (uint3)(0, 0, c)).s2", 0x01234567, 0x89abcdef, 31, 0x02468acf},
    {"amd_bitalign((uint3)(a), (uint3)(b), (uint3)(c, c, 0)).s2", 0x01234567, 0x89abcdef, 31, 0x89abcdef},
    {"amd_bitalign((uint4)(a), (uint4)(b), (uint4)(0, 0, 0, c)).s3", 0x01234567, 0x89abcdef, 4, 0x789abcde},
    {"amd_bitalign((uint8)(a), (uint8)(b), (uint8)(0, 0, 0, 0, 0, 0, c, 0)).s6", 0x01234567, 0x89abcdef, 8, 0x6789abcd},
    {"amd_bitalign((uint16)(a), (uint16)(b), (uint16)(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, c)).sf", 0x01234567,
     0x89abcdef, 16, 0x456789ab},
    // amd_bytealign: (a:b >> 8 * (c & 3)).
    {"amd_bytealign(a, b, c)", 0x01234567, 0x89abcdef, 0, 0x89abcdef},
    {"amd_bytealign(a, b, c)", 0x01234567, 0x89abcdef, 1, 0x6789abcd},
    {"amd_bytealign(a, b, c)", 0x01234567, 0x89abcdef, 3, 0x23456789},
    {"amd_bytealign(a, b, c)", 0x01234567, 0x89abcdef, 4, 0x89abcdef},
    {"amd_bytealign(a, b, c)", 0x01234567, 0x89abcdef, 6, 0x456789ab},
    {"amd_bytealign((uint4)(a), (uint4)(b), (uint4)(0, 0, c, 0)).s2", 0x01234567, 0x89abcdef, 3, 0x23456789},
    // amd_lerp: per byte (a + b + (c & 1)) >> 1, no carry between bytes.
    {"amd_lerp(a, b, c)", 0x01020304, 0x02030405, 0x01010101, 0x02030405},
    {"amd_lerp(a, b, c)", 0x01020304, 0x02030405, 0, 0x01020304},
    {"amd_lerp(a, b, c)", 0x01020304, 0x02030405, 0x00000100, 0x01020404},
    {"amd_lerp(a, b, c)", 0x01020304, 0x02030405, 0x02020202, 0x01020304},
    {"amd_lerp(a, b, c)", 0xffffffff, 0xffffffff, 0x01010101, 0xffffffff},
    {"amd_lerp((uint3)(0), (uint3)(0, 0, b), (uint3)(0, 0, c)).s2", 0, 0x02030405, 0x01000001, 0x01010203},
    // amd_sad, amd_sadhi, amd_sad4: sums of byte distances.
    {"amd_sad(a, b, c)", 0x01020304, 0x04030201, 100, 108},
    {"amd_sad(a, b, c)", 0x00ff00ff, 0xff00ff00, 0, 1020},
    {"amd_sad((uint8)(0), (uint8)(0, 0, 0, 0, 0, a, 0, 0), (uint8)(c)).s5", 0x00ff00ff, 0, 1, 511},
    {"amd_sadhi(a, b, c)", 0x01020304, 0x04030201, 100, (8u << 16) + 100},
    {"amd_sad4((uint4)(a, b, 0, 0), (uint4)(b, b, 0, 0), c)", 0x10, 0x20, 5, 0x10 + 5},
    {"amd_sad4((uint4)(0x10, 0x20, 0, a), (uint4)(0x30, 0x20, 0, b), c)", 0x01020304, 0x04030201, 1, 32 + 8 + 1},
    // amd_pack and amd_unpack: bytes to floats and back.
    {"amd_pack((float4)(a, b, c, 255))", 1, 2, 3, 0xff030201},
    {"amd_pack((float4)(a, b, c, 0))", 256, 1, 0, 0x00000100},
    {"(uint)amd_unpack0(a)", 0x01020304, 0, 0, 4},
    {"(uint)amd_unpack1(a)", 0x01020304, 0, 0, 3},
    {"(uint)amd_unpack2(a)", 0x01020304, 0, 0, 2},
    {"(uint)amd_unpack3(a)", 0xff020304, 0, 0, 255},
    {"(uint)amd_unpack3((uint16)(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, a, 0, 0, 0, 0, 0)).sa", 0x7f000000, 0, 0, 127},
    // cl_amd_media_ops2
    {"amd_msad(a, b, c)", 0x01020304, 0x04000201, 0, 7},
    {"amd_msad((uint16)(a), (uint16)(b), (uint16)(c)).s9", 0x01020304, 0x04000201, 3, 10},
    {"(uint)amd_qsad(0x0807060504030201ul, a, 0xfffffffful)", 0x04030201, 0, 0, 0x0003ffff},
    {"(uint)(amd_qsad(0x0807060504030201ul, a, 0xfffffffful) >> 32)", 0x04030201, 0, 0, 0x000c0008},
    {"(uint)amd_mqsad(0x0807060504030201ul, a, 0ul)", 0x04000201, 0, 0, 0x00030000},
    {"(uint)(amd_mqsad(0x0807060504030201ul, a, 0ul) >> 32)", 0x04000201, 0, 0, 0x00090006},
    {"(uint)(amd_qsad((ulong2)(0, 0x0807060504030201ul), (uint2)(0, a), (ulong2)(0)).s1 >> 32)", 0x04030201, 0, 0,
     0x000c0008},
    {"amd_sadw(a, b, c)", 0x00010010, 0x00030008, 5, 15},
    {"amd_sadw(a, b, c)", 0x0000ffff, 0xffff0000, 0, 131070},
    {"amd_sadd(a, b, c)", 1, 3, 10, 12},
    {"amd_sadd(a, b, c)", 3, 1, 10, 12},
    {"amd_sadd(a, b, c)", 0, 0xffffffff, 0, 0xffffffff},
    {"amd_bfm(a, b)", 5, 4, 0, 0x1f0},
    {"amd_bfm(a, b)", 0, 4, 0, 0},
    {"amd_bfm(a, b)", 32, 0, 0, 0},
    {"amd_bfm(a, b)", 31, 1, 0, 0xfffffffe},
    {"amd_bfm(a, b)", 4, 36, 0, 0xf0},
    {"amd_bfm((uint3)(0, 0, a), (uint3)(b)).s2", 4, 4, 0, 0xf0},
    // amd_bfe: offset and width modulo 32; a width of 0 (or 32) gives 0.
    {"amd_bfe(a, b, c)", 0x89abcdef, 4, 8, 0xde},
    {"amd_bfe(a, b, c)", 0x89abcdef, 4, 0, 0},
    {"amd_bfe(a, b, c)", 0x89abcdef, 0, 32, 0},
    {"amd_bfe(a, b, c)", 0x89abcdef, 8, 24, 0x0089abcd},
    {"amd_bfe(a, b, c)", 0x89abcdef, 28, 8, 0x8},
    {"amd_bfe(a, b, c)", 0x89abcdef, 36, 8, 0xde},
    {"amd_bfe(a, b, c)", 0x89abcdef, 31, 1, 1},
    {"as_uint(amd_bfe(as_int(a), b, c))", 0x89abcdef, 4, 8, 0xffffffde},
    {"as_uint(amd_bfe(as_int(a), b, c))", 0x89abcdef, 8, 4, 0xfffffffd},
    {"as_uint(amd_bfe(as_int(a), b, c))", 0x89abcdef, 0, 4, 0xffffffff},
    {"as_uint(amd_bfe(as_int(a), b, c))", 0x89abcdef, 12, 4, 0xfffffffc},
    {"as_uint(amd_bfe(as_int(a), b, c))", 0x89abcdef, 28, 8, 0xfffffff8},
    {"as_uint(amd_bfe(as_int(a), b, c))", 0x89abcdef, 0, 32, 0},
    {"as_uint(amd_bfe(as_int(a), b, c))", 0x7fffffff, 0, 31, 0xffffffff},
    {"amd_bfe((uint8)(a), (uint8)(b), (uint8)(0, 0, 0, 0, 0, c, 0, 0)).s5", 0x89abcdef, 4, 8, 0xde},
    {"amd_bfe((uint8)(a), (uint8)(b), (uint8)(0, 0, 0, 0, 0, c, 0, 0)).s4", 0x89abcdef, 4, 8, 0},
    {"as_uint(amd_bfe((int4)(as_int(a)), (uint4)(b), (uint4)(c)).s3)", 0x89abcdef, 28, 8, 0xfffffff8},
    // amd_min3, amd_max3, amd_median3 for int, uint and float.
    {"as_uint(amd_min3(as_int(a), as_int(b), as_int(c)))", 0xfffffffb, 3, 1, 0xfffffffb},
    {"as_uint(amd_max3(as_int(a), as_int(b), as_int(c)))", 0xfffffffb, 3, 1, 3},
    {"as_uint(amd_median3(as_int(a), as_int(b), as_int(c)))", 0xfffffffb, 3, 1, 1},
    {"amd_min3(a, b, c)", 0xfffffffb, 3, 1, 1},
    {"amd_max3(a, b, c)", 0xfffffffb, 3, 1, 0xfffffffb},
    {"amd_median3(a, b, c)", 0xfffffffb, 3, 1, 3},
    {"amd_median3(c, a, b)", 7, 5, 6, 6},
    {"as_uint(amd_median3(as_float(a), as_float(b), as_float(c)))", 0x40200000, 0xbf800000, 0x40e00000, 0x40200000},
    {"as_uint(amd_min3(as_float(a), as_float(b), as_float(c)))", 0x40200000, 0xbf800000, 0x40e00000, 0xbf800000},
    {"as_uint(amd_max3(as_float(a), as_float(b), as_float(c)))", 0x40200000, 0xbf800000, 0x40e00000, 0x40e00000},
    {"as_uint(amd_median3((float2)(as_float(a)), (float2)(0.0f, as_float(b)), (float2)(as_float(c))).s1)", 0x40200000,
     0xbf800000, 0x40e00000, 0x40200000},
    {"as_uint(amd_max3((int16)(0), (int16)(as_int(a)), (int16)(as_int(b))).s7)", 0xfffffffb, 0xfffffffa, 0, 0},
    // The built-ins.
    {"__builtin_amdgcn_alignbit(a, b, c)", 0x01234567, 0x89abcdef, 0, 0x89abcdef},
    {"__builtin_amdgcn_alignbit(a, b, c)", 0x01234567, 0x89abcdef, 31, 0x02468acf},
    {"__builtin_amdgcn_alignbit(a, b, c)", 0x01234567, 0x89abcdef, 32, 0x89abcdef},
    {"__builtin_amdgcn_alignbit(a, b, c)", 0x01234567, 0x89abcdef, 33, 0xc4d5e6f7},
    {"__builtin_amdgcn_alignbyte(a, b, c)", 0x01234567, 0x89abcdef, 1, 0x6789abcd},
    {"__builtin_amdgcn_alignbyte(a, b, c)", 0x01234567, 0x89abcdef, 7, 0x23456789},
    {"__builtin_amdgcn_perm(a, b, c)", 0x01234567, 0x89abcdef, 0x03020100, 0x89abcdef},
    {"__builtin_amdgcn_perm(a, b, c)", 0x01234567, 0x89abcdef, 0x07060504, 0x01234567},
    {"__builtin_amdgcn_perm(a, b, c)", 0x01234567, 0x89abcdef, 0x00010203, 0xefcdab89},
    {"__builtin_amdgcn_perm(a, b, c)", 0x01234567, 0x89abcdef, 0x04050607, 0x67452301},
    {"__builtin_amdgcn_perm(a, b, c)", 0x01234567, 0x89abcdef, 0x0c0d0c0d, 0x00ff00ff},
    {"__builtin_amdgcn_perm(a, b, c)", 0x01234567, 0x89abcdef, 0xff0e0d0c, 0xffffff00},
    {"__builtin_amdgcn_perm(a, b, c)", 0x01234567, 0x89abcdef, 0x08090a0b, 0xffff0000},
    {"__builtin_amdgcn_perm(a, b, c)", 0x00008000, 0x80000000, 0x0b0a0908, 0x00ffff00},
    {"__builtin_amdgcn_perm(a, b, c)", 0x80000000, 0x00000080, 0x0b0a0908, 0xff000000},
    {"__builtin_amdgcn_ubfe(a, b, c)", 0x89abcdef, 4, 8, 0xde},
    {"__builtin_amdgcn_ubfe(a, b, c)", 0x89abcdef, 4, 0, 0},
    {"__builtin_amdgcn_ubfe(a, b, c)", 0x89abcdef, 0, 32, 0},
    {"__builtin_amdgcn_ubfe(a, b, c)", 0x89abcdef, 8, 24, 0x0089abcd},
    {"__builtin_amdgcn_ubfe(a, b, c)", 0x89abcdef, 36, 40, 0xde},
    {"__builtin_amdgcn_sbfe(a, b, c)", 0x89abcdef, 4, 8, 0xffffffde},
    {"__builtin_amdgcn_sbfe(a, b, c)", 0x89abcdef, 28, 8, 0xfffffff8},
    {"__builtin_amdgcn_sbfe(a, b, c)", 0x89abcdef, 0, 32, 0},
    {"as_uint(__builtin_amdgcn_readfirstlane(as_int(a)))", 0x89abcdef, 0, 0, 0x89abcdef},
};

// Builds one kernel holding a statement per case, so all cases run in a single launch. Before each
// expression, a, b and c are reassigned from the buffer, and the result goes to out[i]. The stride
// of three must match how the test fills its input: case 2 reads in[6], in[7] and in[8] and writes
// out[2].
std::string casesKernel() {
    std::ostringstream text;
    text << "kernel void cases(global const uint* in, global uint* out) {\n  uint a, b, c;\n";
    // Statements keep the kCases order, which is what lets the test match out[i] with kCases[i].
    for (std::size_t i = 0; i < kCases.size(); ++i)
        text << "  a = in[" << 3 * i << "]; b = in[" << 3 * i + 1 << "]; c = in[" << 3 * i + 2 << "]; out[" << i
             << "] = (uint)(" << kCases[i].expression << ");\n";
    // The closing brace goes after the last statement; an empty kCases would still give a kernel
    // holding only the declarations.
    return text.str() + "}\n";
}

// Each target from amdTargets() gets its own prelude with every feature, and the same expected
// values are checked for all targets, so the emulations must agree across targets on these cases.
// For amd_bfe with offset 36 and width 8, 36 modulo 32 is 4; 0x89abcdef >> 4 is 0x089abcde, whose
// low eight bits give 0xde, as with offset 4.
TEST(AmdEmulations, EachCallGivesTheDefinitionsValueOnTheStandInGpu) {
    for (const AmdTarget target : kernelsweep::amd_paths::amdTargets()) {
        // Rebuilt per target; the flat triplets follow the kCases order to match casesKernel's
        // indexing.
        std::vector<std::uint32_t> in;
        for (const Case& call : kCases)
            in.insert(in.end(), {call.a, call.b, call.c});
        // kernels.cl is the file name the prelude gives to the user's code, which compiler
        // messages then cite.
        const auto prelude = makePrelude(target, kAllFeatures, "kernels.cl");
        // The arguments are the whole source, the kernel name, the inputs, and one output word per
        // case.
        const auto run = amd_paths_test::runKernel(withPrelude(prelude, casesKernel()), "cases", in, kCases.size());
        // A build failure stops the test before out is read and prints the build log.
        ASSERT_TRUE(run.built) << run.log;
        // The std::hex set at the start of the message makes the operands print in hex, as they
        // are written in kCases.
        for (std::size_t i = 0; i < kCases.size(); ++i)
            EXPECT_EQ(run.out[i], kCases[i].expected) << std::hex << kCases[i].expression << " with a=0x" << kCases[i].a
                                                      << " b=0x" << kCases[i].b << " c=0x" << kCases[i].c;
    }
}

}  // namespace

namespace {

// Each sub-group built-in, by every work-item of two work-groups of 96: with
// sub-groups of 64 the second sub-group of a group holds 32 lanes, with 32
// each group holds three. The expected values follow the built-ins'
// definitions over sub-groups of consecutive work-items.
constexpr unsigned kSubGroupOutputs = 13;
constexpr unsigned kGroupSize = 96;
// Two groups make sub-group ids and lanes restart at the second group's item 96, which the
// expected outputs model through group.
constexpr unsigned kGroups = 2;

// Each work-item writes 13 words starting at out + i * 13, matching kSubGroupOutputs and the order
// of the values array in expectedSubGroupOutputs. KERNELSWEEP_SG_MAX_GROUP is not defined in this
// text, so the source compiles only with the prelude prepended. The exclusive min is taken on v
// cast to int, and any compares with in[0], the first input of the whole range.
const char* const kSubGroupKernel = R"CLC(
kernel void subgroups(global const uint* in, global uint* out) {
    local ulong kernelsweep_sub_groups[KERNELSWEEP_SG_MAX_GROUP];
    uint i = (uint)get_global_id(0);
    uint v = in[i];
    global uint* o = out + i * 13;
    o[0] = get_sub_group_size();
    o[1] = get_max_sub_group_size();
    o[2] = get_num_sub_groups();
    o[3] = get_sub_group_id();
    o[4] = get_sub_group_local_id();
    o[5] = sub_group_broadcast(v, 1u);
    o[6] = sub_group_reduce_add(v);
    o[7] = sub_group_reduce_min(v);
    o[8] = sub_group_reduce_max(v);
    o[9] = sub_group_scan_inclusive_add(v);
    o[10] = sub_group_scan_exclusive_max(v);
    o[11] = (uint)sub_group_any(v == in[0]) | ((uint)sub_group_all(v != 0u) << 1);
    sub_group_barrier(CLK_LOCAL_MEM_FENCE);
    o[12] = (uint)sub_group_scan_exclusive_min((int)v);
}
)CLC";

// With i = 0 the input is 0, so in the first sub-group of the first group the all flag is clear
// and any is set. The product wraps modulo 2^32 before the shift by i % 5, and any shift of 1 or
// more clears the top bit. So only items with i % 5 == 0 can read as negative in the int scan.
std::vector<std::uint32_t> subGroupInputs() {
    std::vector<std::uint32_t> in(kGroupSize * kGroups);
    for (std::uint32_t i = 0; i < in.size(); ++i)
        in[i] = (i * 2654435761u) >> (i % 5);  // both halves of the range, signed and unsigned
    return in;
}

// Recomputes every output on the host by splitting each work-group into consecutive runs of size
// lanes. For size 64 and local id 70, sgid is 1, lane is 6, first is the group's item 64, and
// lanes is min(64, 96 - 64) = 32; for size 32, every sub-group has 32 lanes.
std::vector<std::uint32_t> expectedSubGroupOutputs(const std::vector<std::uint32_t>& in, unsigned size) {
    std::vector<std::uint32_t> out(in.size() * kSubGroupOutputs);
    for (unsigned i = 0; i < in.size(); ++i) {
        const unsigned group = i / kGroupSize, lid = i % kGroupSize;
        const unsigned sgid = lid / size, lane = lid % size;
        const unsigned first = group * kGroupSize + sgid * size;
        const unsigned lanes = std::min(size, kGroupSize - sgid * size);
        // The start values are the identities of each reduction, so lane 0's exclusive max stays 0
        // and its exclusive min stays INT32_MAX, since no lane precedes it.
        std::uint32_t sum = 0, low = UINT32_MAX, high = 0, inclusive = 0, exclusiveMax = 0;
        std::int32_t exclusiveMin = INT32_MAX;
        bool any = false, all = true;
        // Each item walks its whole sub-group, folding only lanes up to its own into the scans;
        // that is at most 64 steps per item.
        for (unsigned k = 0; k < lanes; ++k) {
            const std::uint32_t x = in[first + k];
            sum += x;
            low = std::min(low, x);
            high = std::max(high, x);
            any = any || x == in[0];
            all = all && x != 0;
            if (k <= lane) inclusive += x;
            if (k < lane) {
                exclusiveMax = std::max(exclusiveMax, x);
                // This is a signed comparison, matching the kernel's (int)v; an unsigned one would
                // pick a different minimum whenever a lane holds a value with the top bit set.
                exclusiveMin = std::min(exclusiveMin, static_cast<std::int32_t>(x));
            }
        }
        std::uint32_t* o = &out[i * kSubGroupOutputs];
        // The order follows o[0] to o[12]. The maximum size is min(size, 96), and the sub-group
        // count is 96 divided by size rounded up: 2 for 64 and 3 for 32. The broadcast of lane 1
        // is in[first + 1], which exists because every sub-group here has at least 32 lanes.
        const std::uint32_t values[kSubGroupOutputs] = {lanes,
                                                        std::min(size, kGroupSize),
                                                        (kGroupSize + size - 1) / size,
                                                        sgid,
                                                        lane,
                                                        in[first + 1],
                                                        sum,
                                                        low,
                                                        high,
                                                        inclusive,
                                                        exclusiveMax,
                                                        (any ? 1u : 0u) | (all ? 2u : 0u),
                                                        static_cast<std::uint32_t>(exclusiveMin)};
        std::copy(values, values + kSubGroupOutputs, o);
    }
    return out;
}

// Each target's sub-group size is chosen here, 64 for Gfx900 and 32 for Gfx1030, and the whole
// expected table is recomputed for it.
TEST(AmdEmulations, SubGroupBuiltInsFollowTheirDefinitionsAtBothSizes) {
    const std::vector<std::uint32_t> in = subGroupInputs();
    for (const AmdTarget target : {AmdTarget::Gfx900, AmdTarget::Gfx1030}) {
        const unsigned size = target == AmdTarget::Gfx900 ? 64 : 32;
        SCOPED_TRACE("sub-groups of " + std::to_string(size));
        const auto prelude = makePrelude(target, kAllFeatures, "kernels.cl");
        // Besides the output count, this passes in.size() and kGroupSize: the 192 items and groups
        // of 96 that the host model in expectedSubGroupOutputs assumes.
        const auto run = amd_paths_test::runKernel(withPrelude(prelude, kSubGroupKernel), "subgroups", in,
                                                   in.size() * kSubGroupOutputs, in.size(), kGroupSize);
        ASSERT_TRUE(run.built) << run.log;
        const std::vector<std::uint32_t> expected = expectedSubGroupOutputs(in, size);
        // Checked before the loop indexes run.out with expected's bounds.
        ASSERT_EQ(run.out.size(), expected.size());
        // Mismatches are reported one by one, but the loop stops after the tenth, so a wrong
        // built-in that differs on most items does not flood the log.
        unsigned wrong = 0;
        for (std::size_t w = 0; w < expected.size() && wrong < 10; ++w)
            if (run.out[w] != expected[w]) {
                ++wrong;
                // The flat index w splits back into the work-item, w / 13, and its output slot, w
                // % 13.
                ADD_FAILURE() << "work-item " << w / kSubGroupOutputs << " output " << w % kSubGroupOutputs << ": "
                              << run.out[w] << ", expected " << expected[w];
            }
    }
}

}  // namespace
