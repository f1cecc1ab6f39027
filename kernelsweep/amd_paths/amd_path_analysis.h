#pragma once
// Which lines of a source an AMD GPU compiles and the check device does not,
// and which of them the prelude lets the check device run after all. Both
// sides are preprocessed by the compiler itself (never read from the
// directive's text): the AMD targets with AMD's macros, the check device with
// its OpenCL C version and extensions, with and without the prelude. Where the
// prelude's build fails, it falls back feature by feature; the lines of the
// features left out are named with the compiler's first error.

#include <string>
#include <vector>

#include "kernelsweep/amd_paths/clang_runner.h"

namespace kernelsweep::amd_paths {

// What the check device's compiler sees: its version and extensions.
struct CheckDeviceView {
    std::string openclCVersion;  // CL_DEVICE_OPENCL_C_VERSION ("OpenCL C 1.2 pocl")
    std::string extensions;      // CL_DEVICE_EXTENSIONS, names separated by spaces
};

// The check device assumed where none was opened (--isa): PoCL's CPU device
// as this tool's stand-in runs it, OpenCL C 1.2 with its extensions.
CheckDeviceView portableCheckDevice();

// The simulator of --sanitize (Oclgrind 21.10) as it reports itself. The
// parent never loads it (it carries an LLVM of its own), so its view is
// written here rather than read.
CheckDeviceView simulatorCheckDevice();

struct AmdPathRequest {
    std::string sourcePath;  // as the user named it: the name lines are reported under
    std::string sourceText;
    std::string buildOptions;
    CheckDeviceView device;
    unsigned allowedFeatures = 0xffffffffu;                    // the prelude's features that may be tried
    std::vector<std::string> targets = {"gfx900", "gfx1030"};  // the AMD targets compared (-mcpu names)
    // The kernels that will run: those whose code differs under the second
    // target's macros run with them too. Empty: no kernel runs (--isa).
    std::vector<std::string> kernels = {};
};

// Lines of one file only AMD's targets compile.
struct NotRunRange {
    std::string file;
    unsigned first = 0;
    unsigned last = 0;
    std::string condition;             // "under __AMDGCN__", "under cl_khr_subgroups and __AMDGCN_WAVEFRONT_SIZE=64"
    std::vector<std::string> targets;  // the targets that compile them ("gfx900", "gfx1030")
    std::size_t targetsCompared = 0;   // of how many
    std::string reason;                // empty: the check device lacks them; else why no emulation ran them
};

struct AmdPaths {
    bool compared = false;
    std::string notCompared;             // why the sides could not be compared
    unsigned features = 0;               // the prelude's features the check device builds with; 0: no prelude
    std::vector<std::string> fallbacks;  // per feature left out: "__AMDGCN__: kernels.cl:12: <first error>"
    std::vector<std::string> emulated;   // "cl_amd_media_ops emulated (amd_bitalign)"
    std::vector<NotRunRange> notRunHere;
    // The kernels whose code differs between the first target's macros (the
    // prelude every run has) and the second's: they run with both sets, and
    // the lines only the second set compiles are run, not named.
    std::vector<std::string> secondTargetKernels;
    // With the sub-group feature: the source as the check device builds it
    // after the prelude (the scratch declared and passed; the same lines), and
    // the kernels that reach sub-group built-ins.
    std::string rewrittenSource;
    std::vector<std::string> subGroupKernels;
    unsigned linesNotRunHere() const;  // the lines the ranges span
    // The text to put after the prelude: the rewritten source, or the user's own.
    const std::string& sourceAfterPrelude(const std::string& userText) const {
        return rewrittenSource.empty() ? userText : rewrittenSource;
    }
};

AmdPaths analyzeAmdPaths(const AmdPathRequest& request, const ClangRunner& clang);

// "kernels.cl:118-131, under __AMDGCN__ (compiled for gfx900 and gfx1030)", and
// the reason after it when there is one.
std::string describeRange(const NotRunRange& range);

}  // namespace kernelsweep::amd_paths
