#pragma once
// 64-bit rotates written for AMD GPUs, for kernels whose AMD path rotates
// through them: each defines `ulong amd_path_rotl64(ulong x, uint n)`.

#include <string>

namespace sweeptest {

// A rotate left from two 32-bit funnel shifts (funnel: "amd_bitalign",
// "__builtin_amdgcn_alignbit"); without swap it leaves out the step for
// rotations of 32 or more, and is wrong for them.
std::string funnelRotate(const std::string& funnel, bool swap);

// A rotate in GCN inline assembly, which no check device can build.
std::string assemblyRotate();

}  // namespace sweeptest
