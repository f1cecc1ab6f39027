#include "amdgpu_isa/comgr_compile.h"

#include <regex>

#include "amdgpu_isa/build_options.h"
#include "amdgpu_isa/comgr_handles.h"

namespace amdgpu_isa {

namespace {

std::string dataBytes(amd_comgr_data_t data) {
    std::size_t size = 0;
    if (amd_comgr_get_data(data, &size, nullptr) != AMD_COMGR_STATUS_SUCCESS) return {};
    std::string bytes(size, '\0');
    if (size != 0 && amd_comgr_get_data(data, &size, &bytes[0]) != AMD_COMGR_STATUS_SUCCESS) return {};
    bytes.resize(size);
    return bytes;
}

std::size_t countOf(const ComgrDataSet& set, amd_comgr_data_kind_t kind) {
    std::size_t count = 0;
    if (amd_comgr_action_data_count(set.get(), kind, &count) != AMD_COMGR_STATUS_SUCCESS) return 0;
    return count;
}

// The messages of one step. The code object manager compiles copies of the
// inputs in a temporary folder ("/tmp/comgr-1a2b3c/input/kernels.cl:2:36: ..."),
// which says nothing to the user: only the source's own name is kept.
std::string stepLog(const ComgrDataSet& result) {
    static const std::regex temporaryFolder("[^\\s'\"]*comgr-[0-9A-Za-z]+/(input|output)/");
    std::string log;
    const std::size_t count = countOf(result, AMD_COMGR_DATA_KIND_LOG);
    for (std::size_t i = 0; i < count; ++i) {
        ComgrData data;
        if (amd_comgr_action_data_get_data(result.get(), AMD_COMGR_DATA_KIND_LOG, i, data.receive()) !=
            AMD_COMGR_STATUS_SUCCESS) {
            continue;
        }
        log += std::regex_replace(dataBytes(data.get()), temporaryFolder, "");
    }
    return log;
}

bool setOptions(const ComgrActionInfo& info, const std::vector<std::string>& options) {
    std::vector<const char*> pointers;
    for (const std::string& option : options)
        pointers.push_back(option.c_str());
    return amd_comgr_action_info_set_option_list(info.get(), pointers.empty() ? nullptr : pointers.data(),
                                                 pointers.size()) == AMD_COMGR_STATUS_SUCCESS;
}

// Runs one action; false, with outcome.failedStep set, when it fails or makes
// nothing of the kind expected (the next step would otherwise go on with an
// empty set and link an executable without kernels).
bool runStep(const char* step, amd_comgr_action_kind_t action, const ComgrActionInfo& info, const ComgrDataSet& input,
             const ComgrDataSet& output, amd_comgr_data_kind_t expected, CompileOutcome& outcome) {
    amd_comgr_status_t status = amd_comgr_do_action(action, info.get(), input.get(), output.get());
    outcome.log += stepLog(output);
    if (status != AMD_COMGR_STATUS_SUCCESS) {
        outcome.failedStep = comgrError(step, status);
        return false;
    }
    if (countOf(output, expected) == 0) {
        outcome.failedStep = std::string(step) + ": no output";
        return false;
    }
    return true;
}

}  // namespace

const char* clangResourceInclude() {
    return AMDGPU_ISA_CLANG_RESOURCE_INCLUDE;
}

std::vector<std::string> supportedIsaNames() {
    std::vector<std::string> names;
    std::size_t count = 0;
    if (amd_comgr_get_isa_count(&count) != AMD_COMGR_STATUS_SUCCESS) return names;
    for (std::size_t i = 0; i < count; ++i) {
        const char* name = nullptr;
        if (amd_comgr_get_isa_name(i, &name) == AMD_COMGR_STATUS_SUCCESS && name != nullptr) names.push_back(name);
    }
    return names;
}

CompileOutcome compileOpenCl(const std::string& source, const std::string& sourceName, const std::string& isaName,
                             const std::vector<std::string>& userOptions) {
    CompileOutcome outcome;
    ComgrData sourceData;
    ComgrDataSet input, bitcode, linked, relocatable, executable;
    ComgrActionInfo info;
    if (!input.held() || !bitcode.held() || !linked.held() || !relocatable.held() || !executable.held() ||
        !info.held()) {
        outcome.failedStep = "creating the compiler's objects: out of resources";
        return outcome;
    }
    amd_comgr_status_t status = amd_comgr_create_data(AMD_COMGR_DATA_KIND_SOURCE, sourceData.receive());
    if (status == AMD_COMGR_STATUS_SUCCESS) status = amd_comgr_set_data(sourceData.get(), source.size(), source.data());
    if (status == AMD_COMGR_STATUS_SUCCESS) status = amd_comgr_set_data_name(sourceData.get(), sourceName.c_str());
    if (status == AMD_COMGR_STATUS_SUCCESS) status = amd_comgr_data_set_add(input.get(), sourceData.get());
    if (status == AMD_COMGR_STATUS_SUCCESS) status = amd_comgr_action_info_set_isa_name(info.get(), isaName.c_str());
    if (status == AMD_COMGR_STATUS_SUCCESS) {
        status = amd_comgr_action_info_set_language(
            info.get(), asksForOpenCl1(userOptions) ? AMD_COMGR_LANGUAGE_OPENCL_1_2 : AMD_COMGR_LANGUAGE_OPENCL_2_0);
    }
    if (status == AMD_COMGR_STATUS_SUCCESS) status = amd_comgr_action_info_set_logging(info.get(), true);
    if (status != AMD_COMGR_STATUS_SUCCESS) {
        outcome.failedStep = comgrError("setting up the compile", status);
        return outcome;
    }

    if (!setOptions(info, compileOptions(userOptions, clangResourceInclude()))) {
        outcome.failedStep = "setting the build options: refused";
        return outcome;
    }
    if (!runStep("compile with device libraries", AMD_COMGR_ACTION_COMPILE_SOURCE_WITH_DEVICE_LIBS_TO_BC, info, input,
                 bitcode, AMD_COMGR_DATA_KIND_BC, outcome)) {
        return outcome;
    }
    if (!setOptions(info, codegenOptions(userOptions))) {
        outcome.failedStep = "setting the code generation options: refused";
        return outcome;
    }
    if (!runStep("link", AMD_COMGR_ACTION_LINK_BC_TO_BC, info, bitcode, linked, AMD_COMGR_DATA_KIND_BC, outcome) ||
        !runStep("code generation", AMD_COMGR_ACTION_CODEGEN_BC_TO_RELOCATABLE, info, linked, relocatable,
                 AMD_COMGR_DATA_KIND_RELOCATABLE, outcome) ||
        !runStep("link to an executable", AMD_COMGR_ACTION_LINK_RELOCATABLE_TO_EXECUTABLE, info, relocatable,
                 executable, AMD_COMGR_DATA_KIND_EXECUTABLE, outcome)) {
        return outcome;
    }

    ComgrData codeObject;
    status = amd_comgr_action_data_get_data(executable.get(), AMD_COMGR_DATA_KIND_EXECUTABLE, 0, codeObject.receive());
    if (status != AMD_COMGR_STATUS_SUCCESS) {
        outcome.failedStep = comgrError("reading the executable", status);
        return outcome;
    }
    std::string bytes = dataBytes(codeObject.get());
    outcome.codeObject.assign(bytes.begin(), bytes.end());
    outcome.built = !outcome.codeObject.empty();
    if (!outcome.built) outcome.failedStep = "reading the executable: empty";
    return outcome;
}

}  // namespace amdgpu_isa
