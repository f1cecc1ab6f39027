#pragma once
// Offline compile of OpenCL C for one AMD GPU target through AMD's code object
// manager (the compiler AMD's OpenCL runtime uses), with AMD's device
// libraries: compile, link, code generation, executable. No GPU is needed.

#include <string>
#include <vector>

namespace amdgpu_isa {

struct CompileOutcome {
    bool built = false;
    std::string failedStep;        // when not built: the step that failed, and how
    std::string log;               // the compiler's messages, warnings too; temporary paths taken out
    std::vector<char> codeObject;  // the executable, when built
};

// The folder of clang's own headers (opencl-c.h) for the LLVM of the code object manager.
const char* clangResourceInclude();

// The full target names the code object manager supports ("amdgcn-amd-amdhsa--gfx900", ...).
std::vector<std::string> supportedIsaNames();

// Compiles source (named sourceName in messages) for isaName, a full target
// name, with the user's build options.
CompileOutcome compileOpenCl(const std::string& source, const std::string& sourceName, const std::string& isaName,
                             const std::vector<std::string>& userOptions);

}  // namespace amdgpu_isa
