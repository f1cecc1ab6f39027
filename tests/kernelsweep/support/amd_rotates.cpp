/*
 * Builds OpenCL C text for one function, amd_path_rotl64, in two forms: one from two 32-bit
 * funnel-shift calls whose name the caller gives, and one from GCN inline assembly.
 */
#include "amd_rotates.h"

namespace sweeptest {

// Splits x into 32-bit halves and rebuilds each half as funnel(high, low, 32u - n), so n == 0
// needs its own return. With swap, for n of 32 or more the halves are exchanged and 32 is taken
// from n first.
std::string funnelRotate(const std::string& funnel, bool swap) {
    return std::string(
               "ulong amd_path_rotl64(ulong x, uint n) {\n"
               "    uint lo = (uint)x, hi = (uint)(x >> 32);\n") +
           (swap ? "    if (n >= 32) { uint t = lo; lo = hi; hi = t; n -= 32; }\n" : "") +
           "    if (n == 0) return ((ulong)hi << 32) | lo;\n"
           "    return ((ulong)" +
           funnel + "(hi, lo, 32u - n) << 32) | " + funnel + "(lo, hi, 32u - n);\n}\n";
}

std::string assemblyRotate() {
    return "ulong amd_path_rotl64(ulong x, uint n) {\n"
           "    ulong r;\n"
           "    __asm__(\"v_lshlrev_b64 %0, %2, %1\" : \"=v\"(r) : \"v\"(x), \"v\"(n));\n"
           "    return r;\n"
           "}\n";
}

}  // namespace sweeptest
