#include "clang_reference.h"

#include <regex>
#include <sstream>
#include <vector>

#include "child_process.h"
#include "temp_dir.h"

namespace amdgpu_isa_test {

bool referenceCompilerAvailable() {
    return std::string(AMDGPU_ISA_REFERENCE_CLANG).size() != 0 &&
           std::string(AMDGPU_ISA_REFERENCE_LLVM_LINK).size() != 0 && std::string(AMDGPU_ISA_DEVICE_LIBS).size() != 0;
}

std::map<std::string, ReferenceKernel> kernelsFromAssembly(const std::string& assembly) {
    std::map<std::string, ReferenceKernel> kernels;
    // The metadata block: "amdhsa.kernels:", then per kernel an entry opened by
    // "  - " whose own keys sit at four spaces ("    .name: Init1"); the
    // arguments' keys are indented further and not read.
    static const std::regex entryKey(R"(^(  - |    )(\.[a-z_]+):\s+(\S+)\s*$)");
    static const std::regex functionSize(R"(^\s*\.size\s+([A-Za-z_][A-Za-z0-9_]*),)");
    static const std::regex occupancyComment(R"(^; Occupancy: (\d+)\s*$)");
    std::istringstream lines(assembly);
    std::string line;
    std::string lastFunction;
    std::map<std::string, unsigned> occupancies;
    bool inKernels = false;
    std::map<std::string, std::string> entry;
    auto closeEntry = [&] {
        auto name = entry.find(".name");
        if (name != entry.end()) kernels[name->second].fields = entry;
        entry.clear();
    };
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, match, functionSize)) {
            lastFunction = match[1];
        } else if (std::regex_match(line, match, occupancyComment)) {
            occupancies[lastFunction] = static_cast<unsigned>(std::stoul(match[1]));
        } else if (line == "amdhsa.kernels:") {
            inKernels = true;
        } else if (inKernels && !line.empty() && line[0] != ' ') {
            closeEntry();
            inKernels = false;
        } else if (inKernels) {
            if (line.compare(0, 4, "  - ") == 0) closeEntry();
            if (std::regex_match(line, match, entryKey)) {
                std::string value = match[3];
                if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
                    value = value.substr(1, value.size() - 2);
                }
                entry[match[2]] = value;
            }
        }
    }
    closeEntry();
    for (auto& [name, kernel] : kernels) {
        auto found = occupancies.find(name);
        if (found != occupancies.end()) kernel.occupancy = found->second;
    }
    return kernels;
}

namespace {

// Runs one stage; an empty string when it succeeded, else what went wrong.
std::string runStage(const char* stage, std::vector<std::string> argv) {
    testproc::Launch launch;
    launch.argv = std::move(argv);
    testproc::Outcome outcome = testproc::runToEnd(launch, std::chrono::seconds(120));
    if (outcome.exited && outcome.exitStatus == 0) return {};
    return std::string(stage) + " failed: " + testproc::describe(outcome);
}

}  // namespace

ClangReference compileWithClang(const std::string& source, const std::string& processor,
                                const std::string& buildOptions) {
    ClangReference reference;
    testproc::TempDir dir;
    dir.write("kernels.cl", source);
    const std::string target = "amdgcn-amd-amdhsa";
    const std::string cpu = "-mcpu=" + processor;

    // The stages of the code object manager: compile with the device libraries
    // to bitcode, link, generate code. Its link step writes the module without
    // the bitcode's use-list order, and that order steers code generation:
    // one-step clang can differ by a register (PrivateTable on gfx1030: 29
    // VGPRs against 28), so the reference links the same way.
    std::vector<std::string> compile = {AMDGPU_ISA_REFERENCE_CLANG, "-x", "cl"};
    std::istringstream options(buildOptions);
    for (std::string option; options >> option;)
        compile.push_back(option);
    const std::vector<std::string> common = {"-Xclang",
                                             "-finclude-default-header",
                                             "-target",
                                             target,
                                             cpu,
                                             std::string("--rocm-device-lib-path=") + AMDGPU_ISA_DEVICE_LIBS,
                                             "--rocm-path=/usr",
                                             "-O3",
                                             "-c",
                                             "-emit-llvm",
                                             dir.file("kernels.cl"),
                                             "-o",
                                             dir.file("compiled.bc")};
    compile.insert(compile.end(), common.begin(), common.end());
    reference.problem = runStage("clang compile", compile);
    if (reference.problem.empty()) {
        reference.problem = runStage("llvm-link", {AMDGPU_ISA_REFERENCE_LLVM_LINK, "-preserve-bc-uselistorder=false",
                                                   dir.file("compiled.bc"), "-o", dir.file("linked.bc")});
    }
    if (reference.problem.empty()) {
        reference.problem =
            runStage("clang code generation", {AMDGPU_ISA_REFERENCE_CLANG, "-target", target, cpu, "-nogpulib", "-O3",
                                               "-S", dir.file("linked.bc"), "-o", dir.file("kernels.s")});
    }
    if (!reference.problem.empty()) return reference;
    reference.kernels = kernelsFromAssembly(testproc::readFile(dir.file("kernels.s")));
    reference.compiled = !reference.kernels.empty();
    if (!reference.compiled) reference.problem = "no kernels in clang's assembly";
    return reference;
}

}  // namespace amdgpu_isa_test
