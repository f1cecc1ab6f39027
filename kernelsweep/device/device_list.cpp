// --list: the platforms and devices as this process's OpenCL sees them.

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "kernelsweep/device/device_list.h"
#include "kernelsweep/format/quantity_text.h"
#include "opencl_host/bindings.h"
#include "opencl_host/status_name.h"

namespace kernelsweep {
namespace {

struct TypeName {
    cl_device_type type;
    const char* name;
};

constexpr TypeName kTypes[] = {
    {CL_DEVICE_TYPE_GPU, "gpu"}, {CL_DEVICE_TYPE_CPU, "cpu"}, {CL_DEVICE_TYPE_ACCELERATOR, "accelerator"}};

void printDevices(std::FILE* out, const cl::Platform& platform) {
    for (const TypeName& kind : kTypes) {
        std::vector<cl::Device> devices;
        const cl_int status = platform.getDevices(kind.type, &devices);
        if (status == CL_DEVICE_NOT_FOUND) continue;
        if (status != CL_SUCCESS) {
            std::fprintf(out, "  %s devices: clGetDeviceIDs failed: %s\n", kind.name,
                         opencl_host::statusText(status).c_str());
            continue;
        }
        for (std::size_t i = 0; i < devices.size(); ++i) {
            const cl::Device& device = devices[i];
            std::fprintf(out, "  %s %zu: %s (%u compute units, global memory %s, largest allocation %s)\n", kind.name,
                         i, device.getInfo<CL_DEVICE_NAME>().c_str(), device.getInfo<CL_DEVICE_MAX_COMPUTE_UNITS>(),
                         memoryText(device.getInfo<CL_DEVICE_GLOBAL_MEM_SIZE>()).c_str(),
                         memoryText(device.getInfo<CL_DEVICE_MAX_MEM_ALLOC_SIZE>()).c_str());
        }
    }
}

}  // namespace

bool printDeviceList(std::FILE* out) {
    std::vector<cl::Platform> platforms;
    const cl_int status = cl::Platform::get(&platforms);
    if (status != CL_SUCCESS || platforms.empty()) return false;
    for (std::size_t p = 0; p < platforms.size(); ++p) {
        std::fprintf(out, "platform %zu: %s\n", p, platforms[p].getInfo<CL_PLATFORM_NAME>().c_str());
        printDevices(out, platforms[p]);
    }
    return true;
}

}  // namespace kernelsweep
