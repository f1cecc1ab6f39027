#include "kernelcheck/kernel_build.h"

#include <cstdio>
#include <vector>

#include "kernelcheck/console_wait.h"
#include "kernelcheck/exit_status.h"
#include "kernelcheck/kernel_contract.h"
#include "opencl_host/build_log_names.h"
#include "opencl_host/build_options.h"
#include "opencl_host/diagnostics.h"
#include "opencl_host/program_build.h"
#include "opencl_host/source_file.h"

namespace kernelcheck {

namespace {

using opencl_host::diagnose;
using opencl_host::reportFailedCall;

constexpr const char* kSourceFileName = "kernels.cl";

void loadSource(std::string& strSource) {
    std::string failureReason;
    if (!opencl_host::readSourceFile(kSourceFileName, strSource, failureReason)) {
        diagnose("cannot read %s: %s", kSourceFileName, failureReason.c_str());
        exitAfterKey(kExitFailed);
    }
}

bool buildProgram(const cl::Program& program, const cl::Device& defDevice) {
    if (program() == nullptr || defDevice() == nullptr) {
        diagnose("no program; build skipped");
        return false;
    }
    const cl_int status = opencl_host::buildForDevice(program, defDevice, opencl_host::kDefaultBuildOptions);
    if (status != CL_SUCCESS) reportFailedCall("clBuildProgram", nullptr, status);
    return status == CL_SUCCESS;
}

std::string buildLog(const cl::Program& program, const cl::Device& defDevice) {
    if (program() == nullptr || defDevice() == nullptr) return std::string();
    cl_int status = CL_SUCCESS;
    std::string log = opencl_host::buildLog(program, defDevice, status);
    if (status != CL_SUCCESS) reportFailedCall("clGetProgramBuildInfo (CL_PROGRAM_BUILD_LOG)", nullptr, status);
    return log;
}

// The build log on standard error too, one diagnostic per line, with the
// implementation's name for its copy of the source replaced by kernels.cl, so
// that a message's file:line:column leads to the user's text. Standard output
// keeps the log as the device gave it.
void diagnoseBuildLog(const std::string& log) {
    const std::string named = opencl_host::withSourceName(log.c_str(), kSourceFileName);  // up to its first NUL
    std::size_t begin = 0;
    while (begin < named.size()) {
        std::size_t end = named.find('\n', begin);
        if (end == std::string::npos) end = named.size();
        if (end > begin) diagnose("%s", named.substr(begin, end - begin).c_str());
        begin = end + 1;
    }
}

void createKernel(const cl::Program& program, const char* name, cl::Kernel& kernel) {
    cl_int status = CL_SUCCESS;
    cl::Kernel created = opencl_host::createKernel(program, name, status);
    if (status != CL_SUCCESS) reportFailedCall("clCreateKernel", name, status);
    kernel = created;
}

}  // namespace

void buildKernels(cl::Context& context, cl::Device& defDevice, std::string& strSource, cl::Program::Sources& sources,
                  cl::Program& program, cl::Kernel& kernelInit1, cl::Kernel& kernelInit2) {
    loadSource(strSource);
    // The length is the text's own, NUL bytes included; an empty text passes
    // length 0 with a pointer to an empty NUL-terminated string.
    sources.push_back(std::make_pair(strSource.c_str(), strSource.size()));

    if (context() == nullptr) {
        diagnose("no context; program not created");
    } else {
        cl_int status = CL_SUCCESS;
        cl::Program created(context, sources, &status);
        if (status != CL_SUCCESS) reportFailedCall("clCreateProgramWithSource", nullptr, status);
        program = created;
    }

    std::printf("Compiling OpenCl\n");

    if (!buildProgram(program, defDevice)) {
        const std::string log = buildLog(program, defDevice);
        diagnoseBuildLog(log);
        std::printf("Error building: %s\n", log.c_str());
        exitAfterKey(kExitFailed);
    }

    createKernel(program, kInit1Name, kernelInit1);
    createKernel(program, kInit2Name, kernelInit2);
}

}  // namespace kernelcheck
