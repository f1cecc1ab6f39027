#include "opencl_host/program_build.h"

#include <vector>

namespace opencl_host {

cl_int buildForDevice(const cl::Program& program, const cl::Device& device, const char* options) {
    // A one-device list made from device, as the bindings' own build(devices) makes it.
    const std::vector<cl::Device> buildDevices{device};
    const cl_device_id deviceIds[] = {buildDevices[0]()};
    return ::clBuildProgram(program(), 1, deviceIds, options, nullptr, nullptr);
}

std::string buildLog(const cl::Program& program, const cl::Device& device, cl_int& status) {
    status = CL_SUCCESS;
    std::string log = program.getBuildInfo<CL_PROGRAM_BUILD_LOG>(device, &status);
    if (status != CL_SUCCESS) return std::string();
    return log;
}

cl::Kernel createKernel(const cl::Program& program, const char* name, cl_int& status) {
    status = CL_SUCCESS;
    return cl::Kernel(program, name, &status);
}

}  // namespace opencl_host
