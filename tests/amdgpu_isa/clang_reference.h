#pragma once
// The independent answer for the tests: Debian's clang-15 and llvm-link-15
// with AMD's device libraries compile the same source for the same target to
// assembly, whose
// code object metadata (amdhsa.kernels) carries each kernel's registers,
// scratch, local memory and spills, and whose "; Occupancy:" comment is the
// backend's own waves per SIMD for the kernel.

#include <map>
#include <optional>
#include <string>

namespace amdgpu_isa_test {

struct ReferenceKernel {
    std::map<std::string, std::string> fields;  // ".vgpr_count" -> "73", kernel-level keys only
    std::optional<unsigned> occupancy;          // the "; Occupancy:" comment
};

struct ClangReference {
    bool compiled = false;
    std::string problem;                             // why not
    std::map<std::string, ReferenceKernel> kernels;  // by name
};

// Whether the reference compiler and the device libraries were found when the tests were configured.
bool referenceCompilerAvailable();

// Compiles source for processor ("gfx900") at -O3 with the given OpenCL
// options, and reads the kernels from the assembly.
ClangReference compileWithClang(const std::string& source, const std::string& processor,
                                const std::string& buildOptions = "-cl-std=CL2.0 -Werror");

// Reads the kernels from an assembly text (exposed for the parser's own test).
std::map<std::string, ReferenceKernel> kernelsFromAssembly(const std::string& assembly);

}  // namespace amdgpu_isa_test
