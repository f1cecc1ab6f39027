#pragma once
// The OpenCL C text of the emulations the prelude carries, one block per group
// of AMD functions. Each block defines functions named kernelsweep_<name> and
// then maps the AMD name onto them with a macro: a check device whose own
// header declares the AMD names (Oclgrind's does, without implementing them)
// would refuse a second definition of the same overloaded name, while a macro
// leaves its declarations untouched.

namespace kernelsweep::amd_paths {

// The componentwise vector overloads the blocks below build on.
extern const char* const kVectorOverloadMacros;
// cl_amd_media_ops: amd_pack, amd_unpack0..3, amd_bitalign, amd_bytealign, amd_lerp,
// amd_sad, amd_sadhi, amd_sad4.
extern const char* const kMediaOpsFunctions;
// cl_amd_media_ops2: amd_msad, amd_qsad, amd_mqsad, amd_sadw, amd_sadd, amd_bfm,
// amd_bfe, amd_median3, amd_min3, amd_max3.
extern const char* const kMediaOps2Functions;
// The AMD compiler built-ins: __builtin_amdgcn_alignbit, _alignbyte, _perm, _ubfe,
// _sbfe, _readfirstlane.
extern const char* const kBuiltinFunctions;
// The sub-group built-ins of OpenCL C on sub-groups of KERNELSWEEP_SUB_GROUP_SIZE
// consecutive work-items, emulated on the work-group (local memory between
// work-group barriers); the calls that exchange values take the scratch the
// source rewrite declares in each kernel.
extern const char* const kSubGroupFunctions;

}  // namespace kernelsweep::amd_paths
