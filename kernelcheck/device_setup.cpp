#include "kernelcheck/device_setup.h"

#include <string>

#include "opencl_host/diagnostics.h"
#include "opencl_host/platform_choice.h"

namespace kernelcheck {

using opencl_host::diagnose;
using opencl_host::reportFailedCall;

namespace {

constexpr const char* kPlatformText = "amd";

// The first platform whose name matches is the only one asked for devices,
// whether or not it has a GPU device.
void chooseDevice(const std::vector<cl::Platform>& platforms, cl::Device& defDevice) {
    const opencl_host::PlatformMatch match = opencl_host::findPlatform(platforms, kPlatformText);
    if (!match.found) {
        diagnose("no OpenCL platform name contains \"%s\"; platforms seen: %s", kPlatformText,
                 opencl_host::quotedNames(match.namesSeen).c_str());
        return;
    }
    std::vector<cl::Device> devices;
    const cl_int status = platforms[match.index].getDevices(CL_DEVICE_TYPE_GPU, &devices);
    if (status != CL_SUCCESS) reportFailedCall("clGetDeviceIDs (CL_DEVICE_TYPE_GPU)", nullptr, status);
    const char* platformName = match.namesSeen.back().c_str();
    if (devices.empty()) {
        diagnose("platform \"%s\" has no GPU device", platformName);
        return;
    }
    defDevice = devices[0];
    cl_int nameStatus = CL_SUCCESS;
    const std::string deviceName = defDevice.getInfo<CL_DEVICE_NAME>(&nameStatus);
    if (nameStatus != CL_SUCCESS) reportFailedCall("clGetDeviceInfo (CL_DEVICE_NAME)", nullptr, nameStatus);
    diagnose("platform \"%s\", device \"%s\"", platformName, deviceName.c_str());
}

}  // namespace

void setupDevice(std::vector<cl::Platform>& platforms, cl::Device& defDevice, cl::Context& context,
                 cl::CommandQueue& queue) {
    cl_int status = cl::Platform::get(&platforms);
    if (status != CL_SUCCESS) reportFailedCall("clGetPlatformIDs", nullptr, status);

    chooseDevice(platforms, defDevice);

    if (defDevice() == nullptr) {
        diagnose("no device; context not created");
    } else {
        cl::Context created(defDevice, nullptr, nullptr, nullptr, &status);
        if (status != CL_SUCCESS) reportFailedCall("clCreateContext", nullptr, status);
        context = created;
    }

    if (context() == nullptr) {
        diagnose("no context; command queue not created");
    } else {
        cl::CommandQueue created(context, defDevice, 0, &status);
        if (status != CL_SUCCESS) reportFailedCall("clCreateCommandQueue", nullptr, status);
        queue = created;
    }
}

}  // namespace kernelcheck
