/*
 * Finds the OpenCL platform and devices that a worker's selection names, and fills a DeviceInfo
 * for each. chooseSelectedDevices parses the type, lists the platforms, matches one by name, lists
 * its devices of that type and lets opencl_host::chooseDevices pick among them. Each failure stops
 * the search with a SetupFailure and a message in the report. describeDevice then queries each
 * chosen device: the core limits are required, while optional limits, compiler fields and identity
 * fields are left blank when the device does not answer.
 */
#include "kernelsweep/device/device_choice.h"

#include "kernelsweep/device/pci_address.h"
#include "kernelsweep/device/setup_hints.h"
#include "opencl_host/platform_choice.h"
#include "opencl_host/status_name.h"

namespace kernelsweep {
namespace {

using opencl_host::statusText;

// OpenCL 3.0's query, made through the C API: the bindings stay at 1.2.
constexpr cl_device_info kNonUniformWorkGroupSupport = 0x1065;  // CL_DEVICE_NON_UNIFORM_WORK_GROUP_SUPPORT

// Whether launches may end in a smaller work-group: a 3.0 device says so; a
// 2.x device, which cannot answer the query, must allow them (for programs
// built as OpenCL C 2.0); a 1.x device cannot.
bool nonUniformWorkGroups(const cl::Device& device) {
    cl_bool supported = CL_FALSE;
    // A 3.0 device answers this query directly; an older one fails it, and the version string
    // decides.
    if (clGetDeviceInfo(device(), kNonUniformWorkGroupSupport, sizeof supported, &supported, nullptr) == CL_SUCCESS)
        return supported == CL_TRUE;
    cl_int status = CL_SUCCESS;
    const std::string version = device.getInfo<CL_DEVICE_VERSION>(&status).c_str();
    // rfind at position 0 tests only the prefix, so "OpenCL 2.1 ..." matches and "OpenCL 1.2" does
    // not; a failed query gives false.
    return status == CL_SUCCESS && version.rfind("OpenCL 2.", 0) == 0;
}

// CL_DEVICE_INFO fields, each with its status checked.
bool describeDevice(const cl::Device& device, unsigned index, const std::string& platformName, DeviceInfo& info,
                    SetupReport& report) {
    cl_int status = CL_SUCCESS;
    // field stays empty until a required query fails and then names the first that did; the
    // queries after it still run.
    const char* field = "";
    auto check = [&](const char* name) {
        if (status != CL_SUCCESS && *field == '\0') field = name;
    };
    info.index = index;
    info.platformName = platformName;
    info.name = device.getInfo<CL_DEVICE_NAME>(&status).c_str();  // up to the terminating NUL
    check("CL_DEVICE_NAME");
    info.maxAllocBytes = device.getInfo<CL_DEVICE_MAX_MEM_ALLOC_SIZE>(&status);
    check("CL_DEVICE_MAX_MEM_ALLOC_SIZE");
    info.globalMemBytes = device.getInfo<CL_DEVICE_GLOBAL_MEM_SIZE>(&status);
    check("CL_DEVICE_GLOBAL_MEM_SIZE");
    info.maxWorkGroupSize = device.getInfo<CL_DEVICE_MAX_WORK_GROUP_SIZE>(&status);
    check("CL_DEVICE_MAX_WORK_GROUP_SIZE");
    info.computeUnits = device.getInfo<CL_DEVICE_MAX_COMPUTE_UNITS>(&status);
    check("CL_DEVICE_MAX_COMPUTE_UNITS");
    // Limits a device may leave unreported: a failed query counts as none reported.
    cl_int limitStatus = CL_SUCCESS;
    info.localMemBytes = device.getInfo<CL_DEVICE_LOCAL_MEM_SIZE>(&limitStatus);
    if (limitStatus != CL_SUCCESS) info.localMemBytes = 0;
    info.maxConstantBytes = device.getInfo<CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE>(&limitStatus);
    if (limitStatus != CL_SUCCESS) info.maxConstantBytes = 0;
    // What the device's compiler defines, for the comparison with AMD's targets.
    info.openclCVersion = device.getInfo<CL_DEVICE_OPENCL_C_VERSION>(&limitStatus).c_str();
    if (limitStatus != CL_SUCCESS) info.openclCVersion.clear();
    info.extensions = device.getInfo<CL_DEVICE_EXTENSIONS>(&limitStatus).c_str();
    if (limitStatus != CL_SUCCESS) info.extensions.clear();
    info.nonUniformWorkGroups = nonUniformWorkGroups(device);
    // What identifies the card across runs; a device that answers none of it is still swept.
    cl_int identityStatus = CL_SUCCESS;
    info.vendor = device.getInfo<CL_DEVICE_VENDOR>(&identityStatus).c_str();
    if (identityStatus != CL_SUCCESS) info.vendor.clear();
    info.driverVersion = device.getInfo<CL_DRIVER_VERSION>(&identityStatus).c_str();
    if (identityStatus != CL_SUCCESS) info.driverVersion.clear();
    info.pciAddress = pciAddress(device);
    // Only the five required queries can fail the device; the other queries were blanked above
    // when unanswered.
    if (*field != '\0') {
        report.failure = SetupFailure::openclFailed;
        report.message = std::string("clGetDeviceInfo (") + field + ") failed: " + statusText(status);
        return false;
    }
    return true;
}

// How many devices of each type other than `chosen` the platform has.
std::vector<DevicesOfType> devicesOfOtherTypes(const cl::Platform& platform, cl_device_type chosen) {
    struct Kind {
        cl_device_type type;
        const char* name;
    };
    constexpr Kind kKinds[] = {
        {CL_DEVICE_TYPE_GPU, "gpu"}, {CL_DEVICE_TYPE_CPU, "cpu"}, {CL_DEVICE_TYPE_ACCELERATOR, "accelerator"}};
    std::vector<DevicesOfType> others;
    for (const Kind& kind : kKinds) {
        // The chosen type is skipped because its own empty list is what led here.
        if (kind.type == chosen) continue;
        std::vector<cl::Device> devices;
        // A type whose listing fails, including one with no devices, is left out instead of being
        // counted as zero.
        if (platform.getDevices(kind.type, &devices) == CL_SUCCESS) others.push_back({kind.name, devices.size()});
    }
    return others;
}

}  // namespace

bool deviceTypeFromText(const std::string& text, cl_device_type& type) {
    // type is left unchanged when the text names none of the four.
    const std::string lowered = opencl_host::lowerCased(text);
    if (lowered == "gpu") {
        type = CL_DEVICE_TYPE_GPU;
    } else if (lowered == "cpu") {
        type = CL_DEVICE_TYPE_CPU;
    } else if (lowered == "accelerator") {
        type = CL_DEVICE_TYPE_ACCELERATOR;
    } else if (lowered == "all") {
        type = CL_DEVICE_TYPE_ALL;
    } else {
        return false;
    }
    return true;
}

bool chooseSelectedDevices(const DeviceSelection& selection, cl::Platform& platform, std::vector<cl::Device>& devices,
                           std::vector<DeviceInfo>& infos, SetupReport& report) {
    cl_device_type type = 0;
    // An unknown type is reported as noDevice, with the accepted words listed.
    if (!deviceTypeFromText(selection.type, type)) {
        report.failure = SetupFailure::noDevice;
        report.message = "unknown device type \"" + selection.type + "\" (gpu, cpu, accelerator or all)";
        return false;
    }

    std::vector<cl::Platform> platforms;
    const cl_int listed = cl::Platform::get(&platforms);
    // CL_PLATFORM_NOT_FOUND_KHR leaves platforms empty and falls through to the no-match message
    // below, whose hint is told that no platform was listed.
    if (listed != CL_SUCCESS && listed != CL_PLATFORM_NOT_FOUND_KHR) {
        report.failure = SetupFailure::openclFailed;
        report.message = "clGetPlatformIDs failed: " + statusText(listed);
        return false;
    }
    const opencl_host::PlatformMatch match = opencl_host::findPlatform(platforms, selection.platform);
    if (!match.found) {
        report.failure = SetupFailure::noPlatform;
        report.message =
            "no platform matches \"" + selection.platform +
            "\"; platforms: " + opencl_host::quotedNames(match.namesSeen) + "; " +
            noPlatformHint(!platforms.empty(), match.namesSeen.empty() ? "" : match.namesSeen.front().c_str());
        return false;
    }
    // match.index is read only after found was checked.
    platform = platforms[match.index];
    const std::string platformName = match.namesSeen.back().c_str();

    std::vector<cl::Device> ofType;
    const cl_int found = platform.getDevices(type, &ofType);
    // A type with no devices is not an error here: ofType stays empty and the choice below reports
    // it.
    if (found != CL_SUCCESS && found != CL_DEVICE_NOT_FOUND) {
        report.failure = SetupFailure::openclFailed;
        report.message = "clGetDeviceIDs failed on platform \"" + platformName + "\": " + statusText(found);
        return false;
    }
    std::vector<std::size_t> chosen;
    std::string reason;
    // Every match is taken only when the device text is exactly "all"; the type word "all" is
    // separate and sets the OpenCL type.
    if (!opencl_host::chooseDevices(ofType, selection.device, selection.device == "all", chosen, reason)) {
        report.failure = SetupFailure::noDevice;
        report.message = "platform \"" + platformName + "\", type " + selection.type + ": " + reason;
        // The hint on the platform's other device types is added only when this type had no
        // devices at all, and only if the hint has text.
        if (ofType.empty()) {
            const std::string others = otherDeviceTypesHint(devicesOfOtherTypes(platform, type));
            if (!others.empty()) report.message += "; " + others;
        }
        return false;
    }

    // The outputs are cleared first, so a failure partway through leaves only the devices
    // described before it.
    devices.clear();
    infos.clear();
    for (std::size_t index : chosen) {
        DeviceInfo info;
        // index is the device's position among the platform's devices of this type, not its
        // position among those chosen.
        if (!describeDevice(ofType[index], static_cast<unsigned>(index), platformName, info, report)) return false;
        devices.push_back(ofType[index]);
        infos.push_back(std::move(info));
    }
    return true;
}

}  // namespace kernelsweep
