// Platforms and devices: the ones the script describes, created by reset().

#include <CL/cl_ext.h>

#include <string>

#include "test_equipment/fake_opencl/fake_objects.h"
#include "test_equipment/fake_opencl/info_copy.h"

using namespace fakecl;

namespace {

std::string deviceTypeText(cl_device_type type) {
    switch (type) {
        case CL_DEVICE_TYPE_GPU:
            return "CL_DEVICE_TYPE_GPU";
        case CL_DEVICE_TYPE_CPU:
            return "CL_DEVICE_TYPE_CPU";
        case CL_DEVICE_TYPE_ALL:
            return "CL_DEVICE_TYPE_ALL";
        default:
            return std::to_string(type);
    }
}

}  // namespace

extern "C" {

cl_int clGetPlatformIDs(cl_uint num_entries, cl_platform_id* platforms, cl_uint* num_platforms) {
    CallRecord call("clGetPlatformIDs");
    call.arg("num_entries", std::to_string(num_entries))
        .arg("platforms", pointerText(platforms))
        .arg("num_platforms", pointerText(num_platforms));
    if ((num_entries == 0 && platforms != nullptr) || (platforms == nullptr && num_platforms == nullptr)) {
        return call.done(CL_INVALID_VALUE);
    }
    if (const cl_int scripted = call.scriptedStatus()) return call.done(scripted);
    const std::vector<cl_platform_id>& all = state().platforms;
    // The ICD loader's answer when no vendor offers a platform.
    if (all.empty()) return call.done(CL_PLATFORM_NOT_FOUND_KHR);
    if (platforms != nullptr) {
        for (cl_uint i = 0; i < num_entries && i < all.size(); ++i)
            platforms[i] = all[i];
    }
    if (num_platforms != nullptr) *num_platforms = static_cast<cl_uint>(all.size());
    return call.done(CL_SUCCESS);
}

cl_int clGetPlatformInfo(cl_platform_id platform, cl_platform_info param_name, size_t param_value_size,
                         void* param_value, size_t* param_value_size_ret) {
    CallRecord call("clGetPlatformInfo");
    call.handleArg("platform", platform)
        .arg("param_name", std::to_string(param_name))
        .arg("param_value_size", sizeText(param_value_size))
        .arg("param_value", pointerText(param_value));
    auto* object = static_cast<_cl_platform_id*>(liveObject(platform, Kind::Platform));
    if (object == nullptr) return call.done(CL_INVALID_PLATFORM);
    if (const cl_int scripted = call.scriptedStatus()) return call.done(scripted);
    std::string text;
    switch (param_name) {
        case CL_PLATFORM_NAME:
            text = object->reportedName;
            break;
        case CL_PLATFORM_VENDOR:
            text = "fake OpenCL";
            break;
        case CL_PLATFORM_VERSION:
            text = "OpenCL 1.2 fake";
            break;
        case CL_PLATFORM_PROFILE:
            text = "FULL_PROFILE";
            break;
        case CL_PLATFORM_EXTENSIONS:
            text = "";
            break;
        default:
            return call.done(CL_INVALID_VALUE);
    }
    return call.done(copyInfo(text.c_str(), text.size() + 1, param_value_size, param_value, param_value_size_ret));
}

cl_int clGetDeviceIDs(cl_platform_id platform, cl_device_type device_type, cl_uint num_entries, cl_device_id* devices,
                      cl_uint* num_devices) {
    CallRecord call("clGetDeviceIDs");
    call.handleArg("platform", platform)
        .arg("device_type", deviceTypeText(device_type))
        .arg("num_entries", std::to_string(num_entries))
        .arg("devices", pointerText(devices))
        .arg("num_devices", pointerText(num_devices));
    auto* object = static_cast<_cl_platform_id*>(liveObject(platform, Kind::Platform));
    if (object == nullptr) return call.done(CL_INVALID_PLATFORM);
    if ((num_entries == 0 && devices != nullptr) || (devices == nullptr && num_devices == nullptr)) {
        return call.done(CL_INVALID_VALUE);
    }
    if (const cl_int scripted = call.scriptedStatus()) return call.done(scripted);
    std::vector<cl_device_id> matching;
    for (cl_device_id device : object->devices) {
        if ((device->type & device_type) != 0) matching.push_back(device);
    }
    if (num_devices != nullptr) *num_devices = static_cast<cl_uint>(matching.size());
    if (matching.empty()) return call.done(CL_DEVICE_NOT_FOUND);
    if (devices != nullptr) {
        for (cl_uint i = 0; i < num_entries && i < matching.size(); ++i)
            devices[i] = matching[i];
    }
    return call.done(CL_SUCCESS);
}

cl_int clGetDeviceInfo(cl_device_id device, cl_device_info param_name, size_t param_value_size, void* param_value,
                       size_t* param_value_size_ret) {
    CallRecord call("clGetDeviceInfo");
    call.handleArg("device", device)
        .arg("param_name", std::to_string(param_name))
        .arg("param_value_size", sizeText(param_value_size));
    auto* object = static_cast<_cl_device_id*>(liveObject(device, Kind::Device));
    if (object == nullptr) return call.done(CL_INVALID_DEVICE);
    if (const cl_int scripted = call.scriptedStatus()) return call.done(scripted);
    switch (param_name) {
        case CL_DEVICE_TYPE:
            return call.done(
                copyInfo(&object->type, sizeof object->type, param_value_size, param_value, param_value_size_ret));
        case CL_DEVICE_PLATFORM:
            return call.done(copyInfo(&object->platform, sizeof object->platform, param_value_size, param_value,
                                      param_value_size_ret));
        case CL_DEVICE_NAME:
            return call.done(copyInfo(object->deviceName.c_str(), object->deviceName.size() + 1, param_value_size,
                                      param_value, param_value_size_ret));
        case CL_DEVICE_VERSION:
        case CL_DRIVER_VERSION:
        case CL_DEVICE_EXTENSIONS: {
            // GPUs report their PCI bus, as cards do; the CPU device does not.
            const std::string text = param_name == CL_DEVICE_VERSION   ? "OpenCL 2.0 fake"
                                     : param_name == CL_DRIVER_VERSION ? "1.0 fake"
                                     : object->pciBus != 0             ? "cl_khr_pci_bus_info"
                                                                       : "";
            return call.done(
                copyInfo(text.c_str(), text.size() + 1, param_value_size, param_value, param_value_size_ret));
        }
        case CL_DEVICE_PCI_BUS_INFO_KHR: {
            if (object->pciBus == 0) return call.done(CL_INVALID_VALUE);
            const cl_device_pci_bus_info_khr bus = {0, object->pciBus, 0, 0};
            return call.done(copyInfo(&bus, sizeof bus, param_value_size, param_value, param_value_size_ret));
        }
        case CL_DEVICE_MAX_MEM_ALLOC_SIZE:
        case CL_DEVICE_GLOBAL_MEM_SIZE:
        case CL_DEVICE_MAX_WORK_GROUP_SIZE:
        case CL_DEVICE_MAX_COMPUTE_UNITS:
        case CL_DEVICE_LOCAL_MEM_SIZE:
        case CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE:
        case kNonUniformWorkGroupSupport:
            return call.done(deviceLimit(param_name, param_value_size, param_value, param_value_size_ret));
        default:
            return call.done(CL_INVALID_VALUE);
    }
}

cl_int clRetainDevice(cl_device_id device) {
    return retainObject("clRetainDevice", device, Kind::Device, CL_INVALID_DEVICE);
}

cl_int clReleaseDevice(cl_device_id device) {
    return releaseObject("clReleaseDevice", device, Kind::Device, CL_INVALID_DEVICE);
}

}  // extern "C"
