/*
 * Holds OpenCL C source, as raw strings, for a prelude that lets a check device compile AMD-only
 * code. Each block defines functions under a kernelsweep_ prefix, then macros that map the AMD
 * names (amd_*, __builtin_amdgcn_*, sub_group_*) onto them. kVectorOverloadMacros must come before
 * the media-ops blocks, which expand its KERNELSWEEP_OVL and KERNELSWEEP_VEC macros and call
 * kernelsweep_byte (byte 1 of 0x11223344 is 0x33). The sub-group block needs
 * KERNELSWEEP_SUB_GROUP_SIZE defined before it. Its macros pass kernelsweep_sub_groups, which must
 * be a local ulong array in scope at each call.
 */
#include "kernelsweep/amd_paths/emulation_text.h"

namespace kernelsweep::amd_paths {

// A vector overload applies the scalar function to each component: the halves
// of a vector of 4, 8 or 16 recursively, the two parts of a vector of 3.
const char* const kVectorOverloadMacros = R"CLC(
#define KERNELSWEEP_OVL __attribute__((overloadable))
#define KERNELSWEEP_VEC3_N(R, A, B, C, F, N, L, H) \
  R##N KERNELSWEEP_OVL F(A##N a, B##N b, C##N c) { return (R##N)(F(a.L, b.L, c.L), F(a.H, b.H, c.H)); }
#define KERNELSWEEP_VEC3(R, A, B, C, F) \
  KERNELSWEEP_VEC3_N(R, A, B, C, F, 2, s0, s1) \
  KERNELSWEEP_VEC3_N(R, A, B, C, F, 3, s01, s2) \
  KERNELSWEEP_VEC3_N(R, A, B, C, F, 4, lo, hi) \
  KERNELSWEEP_VEC3_N(R, A, B, C, F, 8, lo, hi) \
  KERNELSWEEP_VEC3_N(R, A, B, C, F, 16, lo, hi)
#define KERNELSWEEP_VEC2_N(R, A, B, F, N, L, H) \
  R##N KERNELSWEEP_OVL F(A##N a, B##N b) { return (R##N)(F(a.L, b.L), F(a.H, b.H)); }
#define KERNELSWEEP_VEC2(R, A, B, F) \
  KERNELSWEEP_VEC2_N(R, A, B, F, 2, s0, s1) \
  KERNELSWEEP_VEC2_N(R, A, B, F, 3, s01, s2) \
  KERNELSWEEP_VEC2_N(R, A, B, F, 4, lo, hi) \
  KERNELSWEEP_VEC2_N(R, A, B, F, 8, lo, hi) \
  KERNELSWEEP_VEC2_N(R, A, B, F, 16, lo, hi)
#define KERNELSWEEP_VEC1_N(R, A, F, N, L, H) \
  R##N KERNELSWEEP_OVL F(A##N a) { return (R##N)(F(a.L), F(a.H)); }
#define KERNELSWEEP_VEC1(R, A, F) \
  KERNELSWEEP_VEC1_N(R, A, F, 2, s0, s1) \
  KERNELSWEEP_VEC1_N(R, A, F, 3, s01, s2) \
  KERNELSWEEP_VEC1_N(R, A, F, 4, lo, hi) \
  KERNELSWEEP_VEC1_N(R, A, F, 8, lo, hi) \
  KERNELSWEEP_VEC1_N(R, A, F, 16, lo, hi)
uint kernelsweep_byte(uint x, uint n) { return (x >> (8u * n)) & 0xffu; }
)CLC";

// Each function follows the extension's published definition. Byte differences
// are magnitudes (abs_diff): the definitions write abs() of a difference of the
// unsigned bytes, which OpenCL C's unsigned arithmetic would otherwise wrap.
const char* const kMediaOpsFunctions = R"CLC(
uint KERNELSWEEP_OVL kernelsweep_amd_pack(float4 v) {
  /* (uint)v.sN, saturated where a plain conversion would be undefined. */
  return (convert_uint_sat(v.s0) & 0xffu) | ((convert_uint_sat(v.s1) & 0xffu) << 8)
       | ((convert_uint_sat(v.s2) & 0xffu) << 16) | ((convert_uint_sat(v.s3) & 0xffu) << 24);
}
float KERNELSWEEP_OVL kernelsweep_amd_unpack0(uint x) { return (float)(x & 0xffu); }
float KERNELSWEEP_OVL kernelsweep_amd_unpack1(uint x) { return (float)((x >> 8) & 0xffu); }
float KERNELSWEEP_OVL kernelsweep_amd_unpack2(uint x) { return (float)((x >> 16) & 0xffu); }
float KERNELSWEEP_OVL kernelsweep_amd_unpack3(uint x) { return (float)((x >> 24) & 0xffu); }
KERNELSWEEP_VEC1(float, uint, kernelsweep_amd_unpack0)
KERNELSWEEP_VEC1(float, uint, kernelsweep_amd_unpack1)
KERNELSWEEP_VEC1(float, uint, kernelsweep_amd_unpack2)
KERNELSWEEP_VEC1(float, uint, kernelsweep_amd_unpack3)
uint KERNELSWEEP_OVL kernelsweep_amd_bitalign(uint a, uint b, uint c) {
  return (uint)((((ulong)a << 32) | (ulong)b) >> (c & 31u));
}
uint KERNELSWEEP_OVL kernelsweep_amd_bytealign(uint a, uint b, uint c) {
  return (uint)((((ulong)a << 32) | (ulong)b) >> ((c & 3u) * 8u));
}
uint KERNELSWEEP_OVL kernelsweep_amd_lerp(uint a, uint b, uint c) {
  uint r = 0;
  for (uint n = 0; n < 4; ++n)
    r += ((kernelsweep_byte(a, n) + kernelsweep_byte(b, n) + ((c >> (8u * n)) & 1u)) >> 1) << (8u * n);
  return r;
}
uint kernelsweep_sad_bytes(uint a, uint b) {
  uint s = 0;
  for (uint n = 0; n < 4; ++n) s += abs_diff(kernelsweep_byte(a, n), kernelsweep_byte(b, n));
  return s;
}
uint KERNELSWEEP_OVL kernelsweep_amd_sad(uint a, uint b, uint c) { return c + kernelsweep_sad_bytes(a, b); }
uint KERNELSWEEP_OVL kernelsweep_amd_sadhi(uint a, uint b, uint c) { return c + (kernelsweep_sad_bytes(a, b) << 16); }
/* The published sum pairs src0.s1's low byte with src1.s0's, a slip among fifteen
   terms that pair like components; the components are paired here throughout. */
uint KERNELSWEEP_OVL kernelsweep_amd_sad4(uint4 a, uint4 b, uint c) {
  return c + kernelsweep_sad_bytes(a.s0, b.s0) + kernelsweep_sad_bytes(a.s1, b.s1)
           + kernelsweep_sad_bytes(a.s2, b.s2) + kernelsweep_sad_bytes(a.s3, b.s3);
}
KERNELSWEEP_VEC3(uint, uint, uint, uint, kernelsweep_amd_bitalign)
KERNELSWEEP_VEC3(uint, uint, uint, uint, kernelsweep_amd_bytealign)
KERNELSWEEP_VEC3(uint, uint, uint, uint, kernelsweep_amd_lerp)
KERNELSWEEP_VEC3(uint, uint, uint, uint, kernelsweep_amd_sad)
KERNELSWEEP_VEC3(uint, uint, uint, uint, kernelsweep_amd_sadhi)
#define amd_pack kernelsweep_amd_pack
#define amd_unpack0 kernelsweep_amd_unpack0
#define amd_unpack1 kernelsweep_amd_unpack1
#define amd_unpack2 kernelsweep_amd_unpack2
#define amd_unpack3 kernelsweep_amd_unpack3
#define amd_bitalign kernelsweep_amd_bitalign
#define amd_bytealign kernelsweep_amd_bytealign
#define amd_lerp kernelsweep_amd_lerp
#define amd_sad kernelsweep_amd_sad
#define amd_sadhi kernelsweep_amd_sadhi
#define amd_sad4 kernelsweep_amd_sad4
)CLC";

// Relies on kVectorOverloadMacros but not on kMediaOpsFunctions, since it sums bytes with its own
// kernelsweep_sad_plain. amd_msad skips any byte where b's byte is zero. qsad/mqsad slide a 4-byte
// window over bytes k..k+3 of a for k = 0..3, keeping each sum to its 16-bit lane. For bfe, offset
// and width are taken mod 32. Example: bfe(0x12345678, 4, 8) takes the path offset+width < 32 and
// gives (a<<20)>>24 = 0x67. The int overload sign-extends through its arithmetic right shift.
const char* const kMediaOps2Functions = R"CLC(
uint KERNELSWEEP_OVL kernelsweep_amd_msad(uint a, uint b, uint c) {
  uint s = c;
  for (uint n = 0; n < 4; ++n)
    s += kernelsweep_byte(b, n) == 0 ? 0u : abs_diff(kernelsweep_byte(a, n), kernelsweep_byte(b, n));
  return s;
}
uint kernelsweep_sad_plain(uint a, uint b, uint c) {
  uint s = c;
  for (uint n = 0; n < 4; ++n) s += abs_diff(kernelsweep_byte(a, n), kernelsweep_byte(b, n));
  return s;
}
/* Four sums of the 4-byte windows of a starting at bytes 0..3 against b, each
   added to a 16-bit lane of c and kept to 16 bits. */
ulong kernelsweep_qsad_with(ulong a, uint b, ulong c, int masked) {
  ulong r = 0;
  for (uint k = 0; k < 4; ++k) {
    uint window = (uint)(a >> (8u * k));
    uint lane = (uint)((c >> (16u * k)) & 0xffffu);
    uint s = masked ? kernelsweep_amd_msad(window, b, lane) : kernelsweep_sad_plain(window, b, lane);
    r |= (ulong)(s & 0xffffu) << (16u * k);
  }
  return r;
}
ulong KERNELSWEEP_OVL kernelsweep_amd_qsad(ulong a, uint b, ulong c) { return kernelsweep_qsad_with(a, b, c, 0); }
ulong KERNELSWEEP_OVL kernelsweep_amd_mqsad(ulong a, uint b, ulong c) { return kernelsweep_qsad_with(a, b, c, 1); }
uint KERNELSWEEP_OVL kernelsweep_amd_sadw(uint a, uint b, uint c) {
  return c + abs_diff(a & 0xffffu, b & 0xffffu) + abs_diff(a >> 16, b >> 16);
}
uint KERNELSWEEP_OVL kernelsweep_amd_sadd(uint a, uint b, uint c) { return c + abs_diff(a, b); }
uint KERNELSWEEP_OVL kernelsweep_amd_bfm(uint a, uint b) { return ((1u << (a & 31u)) - 1u) << (b & 31u); }
uint KERNELSWEEP_OVL kernelsweep_amd_bfe(uint a, uint b, uint c) {
  uint offset = b & 31u, width = c & 31u;
  if (width == 0) return 0;
  if (offset + width < 32) return (a << (32 - offset - width)) >> (32 - width);
  return a >> offset;
}
int KERNELSWEEP_OVL kernelsweep_amd_bfe(int a, uint b, uint c) {
  uint offset = b & 31u, width = c & 31u;
  if (width == 0) return 0;
  if (offset + width < 32) return as_int(as_uint(a) << (32 - offset - width)) >> (32 - width);
  return a >> offset;
}
#define KERNELSWEEP_MIN_MAX_MEDIAN(T, MIN, MAX) \
  T KERNELSWEEP_OVL kernelsweep_amd_min3(T a, T b, T c) { return MIN(MIN(a, b), c); } \
  T KERNELSWEEP_OVL kernelsweep_amd_max3(T a, T b, T c) { return MAX(MAX(a, b), c); } \
  T KERNELSWEEP_OVL kernelsweep_amd_median3(T a, T b, T c) { return MAX(MIN(a, b), MIN(MAX(a, b), c)); }
KERNELSWEEP_MIN_MAX_MEDIAN(int, min, max)
KERNELSWEEP_MIN_MAX_MEDIAN(uint, min, max)
KERNELSWEEP_MIN_MAX_MEDIAN(float, fmin, fmax)
KERNELSWEEP_VEC3(uint, uint, uint, uint, kernelsweep_amd_msad)
KERNELSWEEP_VEC3(ulong, ulong, uint, ulong, kernelsweep_amd_qsad)
KERNELSWEEP_VEC3(ulong, ulong, uint, ulong, kernelsweep_amd_mqsad)
KERNELSWEEP_VEC3(uint, uint, uint, uint, kernelsweep_amd_sadw)
KERNELSWEEP_VEC3(uint, uint, uint, uint, kernelsweep_amd_sadd)
KERNELSWEEP_VEC2(uint, uint, uint, kernelsweep_amd_bfm)
KERNELSWEEP_VEC3(uint, uint, uint, uint, kernelsweep_amd_bfe)
KERNELSWEEP_VEC3(int, int, uint, uint, kernelsweep_amd_bfe)
KERNELSWEEP_VEC3(int, int, int, int, kernelsweep_amd_min3)
KERNELSWEEP_VEC3(uint, uint, uint, uint, kernelsweep_amd_min3)
KERNELSWEEP_VEC3(float, float, float, float, kernelsweep_amd_min3)
KERNELSWEEP_VEC3(int, int, int, int, kernelsweep_amd_max3)
KERNELSWEEP_VEC3(uint, uint, uint, uint, kernelsweep_amd_max3)
KERNELSWEEP_VEC3(float, float, float, float, kernelsweep_amd_max3)
KERNELSWEEP_VEC3(int, int, int, int, kernelsweep_amd_median3)
KERNELSWEEP_VEC3(uint, uint, uint, uint, kernelsweep_amd_median3)
KERNELSWEEP_VEC3(float, float, float, float, kernelsweep_amd_median3)
#define amd_msad kernelsweep_amd_msad
#define amd_qsad kernelsweep_amd_qsad
#define amd_mqsad kernelsweep_amd_mqsad
#define amd_sadw kernelsweep_amd_sadw
#define amd_sadd kernelsweep_amd_sadd
#define amd_bfm kernelsweep_amd_bfm
#define amd_bfe kernelsweep_amd_bfe
#define amd_median3 kernelsweep_amd_median3
#define amd_min3 kernelsweep_amd_min3
#define amd_max3 kernelsweep_amd_max3
)CLC";

// The built-ins follow the instructions they stand for (v_alignbit_b32,
// v_alignbyte_b32, v_perm_b32, v_bfe_u32/_i32, v_readfirstlane_b32).
const char* const kBuiltinFunctions = R"CLC(
uint kernelsweep_amdgcn_alignbit(uint a, uint b, uint c) {
  return (uint)((((ulong)a << 32) | (ulong)b) >> (c & 31u));
}
uint kernelsweep_amdgcn_alignbyte(uint a, uint b, uint c) {
  return (uint)((((ulong)a << 32) | (ulong)b) >> ((c & 3u) * 8u));
}
/* Each byte of the selector picks from the 8 bytes of a:b (a the high half):
   0-7 a byte, 8-11 the sign of byte 1, 3, 5 or 7 spread over the byte, 12 zero,
   13 and above 0xff. */
uint kernelsweep_perm_byte(ulong data, uint sel) {
  if (sel >= 13) return 0xffu;
  if (sel == 12) return 0u;
  if (sel >= 8) return ((data >> (16u * (sel - 8u) + 15u)) & 1u) ? 0xffu : 0u;
  return (uint)(data >> (8u * sel)) & 0xffu;
}
uint kernelsweep_amdgcn_perm(uint a, uint b, uint sel) {
  ulong data = ((ulong)a << 32) | (ulong)b;
  uint r = 0;
  for (uint n = 0; n < 4; ++n) r |= kernelsweep_perm_byte(data, (sel >> (8u * n)) & 0xffu) << (8u * n);
  return r;
}
/* The field's offset and width are taken modulo 32: a width of 0 or 32 gives 0. */
uint kernelsweep_amdgcn_ubfe(uint a, uint b, uint c) {
  uint offset = b & 31u, width = c & 31u;
  if (width == 0) return 0;
  if (offset + width < 32) return (a << (32 - offset - width)) >> (32 - width);
  return a >> offset;
}
uint kernelsweep_amdgcn_sbfe(uint a, uint b, uint c) {
  uint offset = b & 31u, width = c & 31u;
  if (width == 0) return 0;
  if (offset + width < 32) return as_uint(as_int(a << (32 - offset - width)) >> (32 - width));
  return as_uint(as_int(a) >> offset);
}
/* The value of the wave's first active lane: the same value wherever the
   argument is uniform over the wave, which is what it is used for. */
int kernelsweep_amdgcn_readfirstlane(int x) { return x; }
#define __builtin_amdgcn_alignbit kernelsweep_amdgcn_alignbit
#define __builtin_amdgcn_alignbyte kernelsweep_amdgcn_alignbyte
#define __builtin_amdgcn_perm kernelsweep_amdgcn_perm
#define __builtin_amdgcn_ubfe kernelsweep_amdgcn_ubfe
#define __builtin_amdgcn_sbfe kernelsweep_amdgcn_sbfe
#define __builtin_amdgcn_readfirstlane kernelsweep_amdgcn_readfirstlane
)CLC";

// Sub-groups: work-item i of the work-group (in linear order) is lane i % S of
// sub-group i / S, the last sub-group holding what is left. An exchange writes
// every work-item's value, as 64 bits, to its own slot of the scratch between
// two work-group barriers, then reads its sub-group's slots: so every
// work-item of the group must make the same exchanges, and a barrier of the
// sub-group holds the whole work-group.
const char* const kSubGroupFunctions = R"CLC(
#define KERNELSWEEP_SG_MAX_GROUP 1024
uint kernelsweep_sg_linear_id(void) {
  return (uint)((get_local_id(2) * get_local_size(1) + get_local_id(1)) * get_local_size(0) + get_local_id(0));
}
uint kernelsweep_sg_group_size(void) { return (uint)(get_local_size(0) * get_local_size(1) * get_local_size(2)); }
uint kernelsweep_get_sub_group_id(void) { return kernelsweep_sg_linear_id() / KERNELSWEEP_SUB_GROUP_SIZE; }
uint kernelsweep_get_sub_group_local_id(void) { return kernelsweep_sg_linear_id() % KERNELSWEEP_SUB_GROUP_SIZE; }
uint kernelsweep_get_num_sub_groups(void) {
  return (kernelsweep_sg_group_size() + KERNELSWEEP_SUB_GROUP_SIZE - 1) / KERNELSWEEP_SUB_GROUP_SIZE;
}
uint kernelsweep_get_enqueued_num_sub_groups(void) { return kernelsweep_get_num_sub_groups(); }
uint kernelsweep_get_max_sub_group_size(void) {
  return min((uint)KERNELSWEEP_SUB_GROUP_SIZE, kernelsweep_sg_group_size());
}
uint kernelsweep_get_sub_group_size(void) {
  return min((uint)KERNELSWEEP_SUB_GROUP_SIZE,
             kernelsweep_sg_group_size() - kernelsweep_get_sub_group_id() * KERNELSWEEP_SUB_GROUP_SIZE);
}
void kernelsweep_sub_group_barrier(void) { barrier(CLK_LOCAL_MEM_FENCE | CLK_GLOBAL_MEM_FENCE); }
/* The slot of lane `lane` of the caller's sub-group, kept inside the scratch. */
uint kernelsweep_sg_slot(uint lane) {
  return min(kernelsweep_get_sub_group_id() * KERNELSWEEP_SUB_GROUP_SIZE + lane, (uint)KERNELSWEEP_SG_MAX_GROUP - 1u);
}
void kernelsweep_sg_publish(local ulong* s, ulong bits) {
  barrier(CLK_LOCAL_MEM_FENCE);
  s[min(kernelsweep_sg_linear_id(), (uint)KERNELSWEEP_SG_MAX_GROUP - 1u)] = bits;
  barrier(CLK_LOCAL_MEM_FENCE);
}
#define KERNELSWEEP_SG_EXCHANGE(T, TO, FROM) \
  T KERNELSWEEP_OVL kernelsweep_sub_group_broadcast(local ulong* s, T x, uint lane) { \
    kernelsweep_sg_publish(s, TO(x)); return FROM(s[kernelsweep_sg_slot(lane)]); } \
  T KERNELSWEEP_OVL kernelsweep_sub_group_shuffle(local ulong* s, T x, uint lane) { \
    kernelsweep_sg_publish(s, TO(x)); return FROM(s[kernelsweep_sg_slot(lane)]); } \
  T KERNELSWEEP_OVL kernelsweep_sub_group_shuffle_xor(local ulong* s, T x, uint mask) { \
    kernelsweep_sg_publish(s, TO(x)); return FROM(s[kernelsweep_sg_slot(kernelsweep_get_sub_group_local_id() ^ mask)]); }
/* A reduction and both scans of one operation: lanes 0 .. n-1, 0 .. own, 0 .. own-1. */
#define KERNELSWEEP_SG_FOLD(T, TO, FROM, NAME, OP, IDENTITY) \
  T KERNELSWEEP_OVL kernelsweep_sg_fold_##NAME(local ulong* s, T x, uint lanes, T r) { \
    kernelsweep_sg_publish(s, TO(x)); \
    for (uint i = 0; i < lanes; ++i) r = OP(r, FROM(s[kernelsweep_sg_slot(i)])); \
    return r; } \
  T KERNELSWEEP_OVL kernelsweep_sub_group_reduce_##NAME(local ulong* s, T x) { \
    return kernelsweep_sg_fold_##NAME(s, x, kernelsweep_get_sub_group_size(), (T)(IDENTITY)); } \
  T KERNELSWEEP_OVL kernelsweep_sub_group_scan_inclusive_##NAME(local ulong* s, T x) { \
    return kernelsweep_sg_fold_##NAME(s, x, kernelsweep_get_sub_group_local_id() + 1u, (T)(IDENTITY)); } \
  T KERNELSWEEP_OVL kernelsweep_sub_group_scan_exclusive_##NAME(local ulong* s, T x) { \
    return kernelsweep_sg_fold_##NAME(s, x, kernelsweep_get_sub_group_local_id(), (T)(IDENTITY)); }
#define KERNELSWEEP_SG_ADD(a, b) ((a) + (b))
#define KERNELSWEEP_SG_INTEGER(T, TO, FROM, LOWEST, HIGHEST) \
  KERNELSWEEP_SG_EXCHANGE(T, TO, FROM) \
  KERNELSWEEP_SG_FOLD(T, TO, FROM, add, KERNELSWEEP_SG_ADD, 0) \
  KERNELSWEEP_SG_FOLD(T, TO, FROM, min, min, HIGHEST) \
  KERNELSWEEP_SG_FOLD(T, TO, FROM, max, max, LOWEST)
#define KERNELSWEEP_SG_TO_32(x) ((ulong)as_uint(x))
#define KERNELSWEEP_SG_TO_64(x) as_ulong(x)
#define KERNELSWEEP_SG_INT(b) as_int((uint)(b))
#define KERNELSWEEP_SG_UINT(b) ((uint)(b))
#define KERNELSWEEP_SG_LONG(b) as_long(b)
#define KERNELSWEEP_SG_ULONG(b) (b)
#define KERNELSWEEP_SG_FLOAT(b) as_float((uint)(b))
KERNELSWEEP_SG_INTEGER(int, KERNELSWEEP_SG_TO_32, KERNELSWEEP_SG_INT, INT_MIN, INT_MAX)
KERNELSWEEP_SG_INTEGER(uint, KERNELSWEEP_SG_TO_32, KERNELSWEEP_SG_UINT, 0u, UINT_MAX)
KERNELSWEEP_SG_INTEGER(long, KERNELSWEEP_SG_TO_64, KERNELSWEEP_SG_LONG, LONG_MIN, LONG_MAX)
KERNELSWEEP_SG_INTEGER(ulong, KERNELSWEEP_SG_TO_64, KERNELSWEEP_SG_ULONG, 0ul, ULONG_MAX)
KERNELSWEEP_SG_EXCHANGE(float, KERNELSWEEP_SG_TO_32, KERNELSWEEP_SG_FLOAT)
#ifdef cl_khr_fp64
#define KERNELSWEEP_SG_DOUBLE(b) as_double(b)
KERNELSWEEP_SG_EXCHANGE(double, KERNELSWEEP_SG_TO_64, KERNELSWEEP_SG_DOUBLE)
#endif
int kernelsweep_sub_group_any(local ulong* s, int predicate) {
  return kernelsweep_sub_group_reduce_max(s, predicate != 0 ? 1 : 0);
}
int kernelsweep_sub_group_all(local ulong* s, int predicate) {
  return kernelsweep_sub_group_reduce_min(s, predicate != 0 ? 1 : 0);
}
#define get_sub_group_size() kernelsweep_get_sub_group_size()
#define get_max_sub_group_size() kernelsweep_get_max_sub_group_size()
#define get_num_sub_groups() kernelsweep_get_num_sub_groups()
#define get_enqueued_num_sub_groups() kernelsweep_get_enqueued_num_sub_groups()
#define get_sub_group_id() kernelsweep_get_sub_group_id()
#define get_sub_group_local_id() kernelsweep_get_sub_group_local_id()
#define sub_group_barrier(...) kernelsweep_sub_group_barrier()
#define sub_group_broadcast(x, lane) kernelsweep_sub_group_broadcast(kernelsweep_sub_groups, (x), (lane))
#define sub_group_shuffle(x, lane) kernelsweep_sub_group_shuffle(kernelsweep_sub_groups, (x), (lane))
#define sub_group_shuffle_xor(x, mask) kernelsweep_sub_group_shuffle_xor(kernelsweep_sub_groups, (x), (mask))
#define sub_group_any(p) kernelsweep_sub_group_any(kernelsweep_sub_groups, (p))
#define sub_group_all(p) kernelsweep_sub_group_all(kernelsweep_sub_groups, (p))
#define sub_group_reduce_add(x) kernelsweep_sub_group_reduce_add(kernelsweep_sub_groups, (x))
#define sub_group_reduce_min(x) kernelsweep_sub_group_reduce_min(kernelsweep_sub_groups, (x))
#define sub_group_reduce_max(x) kernelsweep_sub_group_reduce_max(kernelsweep_sub_groups, (x))
#define sub_group_scan_inclusive_add(x) kernelsweep_sub_group_scan_inclusive_add(kernelsweep_sub_groups, (x))
#define sub_group_scan_inclusive_min(x) kernelsweep_sub_group_scan_inclusive_min(kernelsweep_sub_groups, (x))
#define sub_group_scan_inclusive_max(x) kernelsweep_sub_group_scan_inclusive_max(kernelsweep_sub_groups, (x))
#define sub_group_scan_exclusive_add(x) kernelsweep_sub_group_scan_exclusive_add(kernelsweep_sub_groups, (x))
#define sub_group_scan_exclusive_min(x) kernelsweep_sub_group_scan_exclusive_min(kernelsweep_sub_groups, (x))
#define sub_group_scan_exclusive_max(x) kernelsweep_sub_group_scan_exclusive_max(kernelsweep_sub_groups, (x))
)CLC";

}  // namespace kernelsweep::amd_paths
