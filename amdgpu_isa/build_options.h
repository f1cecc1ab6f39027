#pragma once
// The user's OpenCL build options turned into what each step of an offline
// compile through the code object manager needs.

#include <string>
#include <vector>

namespace amdgpu_isa {

// Splits an options string at whitespace; single or double quotes group words
// ("-DNAME='a b'" stays one option, without its quotes).
std::vector<std::string> splitBuildOptions(const std::string& text);

// Options for compiling the source: the user's, then what the code object
// manager leaves out for OpenCL C: clang's default OpenCL header (uint, ulong,
// the builtins) and clang's resource include folder where that header lives.
std::vector<std::string> compileOptions(const std::vector<std::string>& userOptions,
                                        const std::string& clangResourceInclude);

// Options for code generation: the optimisation level the user asked for (the
// last -O option; -cl-opt-disable means -O0), -O3 otherwise, as the OpenCL
// runtimes use. Without it the code object manager generates unoptimised code,
// whose registers and spills say nothing about the real kernel.
std::vector<std::string> codegenOptions(const std::vector<std::string>& userOptions);

// Whether the options ask for OpenCL C 1.x (-cl-std=CL1.0/1.1/1.2); the
// language given to the code object manager follows it.
bool asksForOpenCl1(const std::vector<std::string>& userOptions);

}  // namespace amdgpu_isa
