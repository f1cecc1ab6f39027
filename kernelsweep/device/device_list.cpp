// --list: the platforms and devices as this process's OpenCL sees them, with
// what tells two devices apart and what limits a launch, and the device that
// kernelsweep runs on when no -p, -d or -t is given.

#include "kernelsweep/device/device_list.h"

#include <cstdio>
#include <string>
#include <vector>

#include "kernelsweep/device/device_choice.h"
#include "kernelsweep/device/pci_address.h"
#include "kernelsweep/format/quantity_text.h"
#include "kernelsweep/sweep_types.h"
#include "opencl_host/bindings.h"
#include "opencl_host/platform_choice.h"
#include "opencl_host/status_name.h"

namespace kernelsweep {
namespace {

// Lists every OpenCL platform this process sees, with each device's versions, PCI address and
// launch limits, and marks the device a sweep with no -p, -d or -t would use. printDeviceList
// finds the default device once with findDefaultDevice. It then prints each platform, and
// printDevices lists that platform's devices type by type. A device is marked when its platform
// index, type and per-type index all match the default. It returns false only when platform
// enumeration fails or yields no platform.
struct TypeName {
    cl_device_type type;
    const char* name;
};

// Types are listed in this order, and each type's device indices restart at 0, so "gpu 0" and "cpu
// 0" can share a platform.
constexpr TypeName kTypes[] = {
    {CL_DEVICE_TYPE_GPU, "gpu"}, {CL_DEVICE_TYPE_CPU, "cpu"}, {CL_DEVICE_TYPE_ACCELERATOR, "accelerator"}};

// Where the default selection lands: a platform and a device of the default type.
struct DefaultDevice {
    bool found = false;
    std::size_t platform = 0;
    // Counted among one type's devices, the same numbering printDevices uses, so the two can be
    // compared directly.
    std::size_t device = 0;  // among the platform's devices of the default type
};

void printDevice(std::FILE* out, const char* type, std::size_t index, const cl::Device& device, bool isDefault) {
    std::fprintf(out, "  %s %zu: %s%s\n", type, index, device.getInfo<CL_DEVICE_NAME>().c_str(),
                 isDefault ? " (the default: no -p, -d or -t)" : "");
    // An empty address means the platform reports none, and the PCI part of the line is left out.
    const std::string pci = pciAddress(device);
    std::fprintf(out, "      %s, driver %s%s\n", device.getInfo<CL_DEVICE_VERSION>().c_str(),
                 device.getInfo<CL_DRIVER_VERSION>().c_str(), pci.empty() ? "" : (", PCI " + pci).c_str());
    std::fprintf(out,
                 "      %u compute units, work-groups up to %zu, local memory %s, global memory %s, largest "
                 "allocation %s\n",
                 device.getInfo<CL_DEVICE_MAX_COMPUTE_UNITS>(), device.getInfo<CL_DEVICE_MAX_WORK_GROUP_SIZE>(),
                 memoryText(device.getInfo<CL_DEVICE_LOCAL_MEM_SIZE>()).c_str(),
                 memoryText(device.getInfo<CL_DEVICE_GLOBAL_MEM_SIZE>()).c_str(),
                 memoryText(device.getInfo<CL_DEVICE_MAX_MEM_ALLOC_SIZE>()).c_str());
}

void printDevices(std::FILE* out, const cl::Platform& platform, const DefaultDevice& defaultDevice,
                  std::size_t platformIndex) {
    cl_device_type defaultType = 0;
    // The default type comes from the same default DeviceSelection text that findDefaultDevice
    // uses, so the mark checks type as well as indices.
    deviceTypeFromText(DeviceSelection{}.type, defaultType);
    for (const TypeName& kind : kTypes) {
        std::vector<cl::Device> devices;
        const cl_int status = platform.getDevices(kind.type, &devices);
        // The platform simply has no device of this type. Other failures are printed for that
        // type, and the remaining types are still listed.
        if (status == CL_DEVICE_NOT_FOUND) continue;
        if (status != CL_SUCCESS) {
            std::fprintf(out, "  %s devices: clGetDeviceIDs failed: %s\n", kind.name,
                         opencl_host::statusText(status).c_str());
            continue;
        }
        for (std::size_t i = 0; i < devices.size(); ++i) {
            // For example, a default of platform 1, gpu, device 0 marks only "gpu 0" under
            // platform 1, not "cpu 0" there or "gpu 0" elsewhere.
            const bool isDefault = defaultDevice.found && defaultDevice.platform == platformIndex &&
                                   kind.type == defaultType && defaultDevice.device == i;
            printDevice(out, kind.name, i, devices[i], isDefault);
        }
    }
}

// The device a sweep without -p, -d and -t would run on, chosen by the same rules.
DefaultDevice findDefaultDevice(const std::vector<cl::Platform>& platforms) {
    const DeviceSelection selection;
    DefaultDevice found;
    const opencl_host::PlatformMatch match = opencl_host::findPlatform(platforms, selection.platform);
    if (!match.found) return found;
    cl_device_type type = 0;
    deviceTypeFromText(selection.type, type);
    std::vector<cl::Device> devices;
    // When the default platform's devices of the default type cannot be listed, no device is
    // marked and printDeviceList prints its note instead.
    if (platforms[match.index].getDevices(type, &devices) != CL_SUCCESS) return found;
    std::vector<std::size_t> chosen;
    std::string reason;
    if (!opencl_host::chooseDevices(devices, selection.device, false, chosen, reason)) return found;
    found.found = true;
    found.platform = match.index;
    // When the device rule picks several devices, the first one chosen is the one marked.
    found.device = chosen.front();
    return found;
}

}  // namespace

bool printDeviceList(std::FILE* out) {
    std::vector<cl::Platform> platforms;
    const cl_int status = cl::Platform::get(&platforms);
    // No platform counts as failure, so the caller can tell "nothing answered" from an empty list.
    if (status != CL_SUCCESS || platforms.empty()) return false;
    const DefaultDevice defaultDevice = findDefaultDevice(platforms);
    for (std::size_t p = 0; p < platforms.size(); ++p) {
        std::fprintf(out, "platform %zu: %s\n", p, platforms[p].getInfo<CL_PLATFORM_NAME>().c_str());
        printDevices(out, platforms[p], defaultDevice, p);
    }
    // The note names the default -p, -t and -d values so the user sees what to override.
    if (!defaultDevice.found) {
        const DeviceSelection defaults;
        std::fprintf(out,
                     "no default device: -p %s -t %s -d %s (what no -p, -t or -d means) finds none; choose with them\n",
                     defaults.platform.c_str(), defaults.type.c_str(), defaults.device.c_str());
    }
    return true;
}

}  // namespace kernelsweep
