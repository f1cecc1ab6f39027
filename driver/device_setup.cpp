#include "driver/device_setup.h"

#include <cctype>
#include <string>

#include "driver/diagnostics.h"

namespace {

// Byte-wise lower-casing in the "C" locale (the program never changes it):
// only A..Z change; bytes above 0x7F stay as they are.
void lowerCaseInPlace(std::string& text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
}

std::string quotedNames(const std::vector<std::string>& names) {
    if (names.empty()) return "none";
    std::string list;
    for (const std::string& name : names) {
        if (!list.empty()) list += ", ";
        list += '"';
        list += name.c_str();  // a name is shown up to its first NUL byte
        list += '"';
    }
    return list;
}

// The first platform whose name matches is the only one asked for devices,
// whether or not it has a GPU device.
void chooseDevice(const std::vector<cl::Platform>& platforms, cl::Device& defDevice) {
    std::vector<std::string> namesSeen;
    for (std::size_t i = 0; i < platforms.size(); ++i) {
        std::vector<cl::Device> devices;
        cl_int status = CL_SUCCESS;
        std::string pname = platforms[i].getInfo<CL_PLATFORM_NAME>(&status);
        if (status != CL_SUCCESS) reportFailedCall("clGetPlatformInfo (CL_PLATFORM_NAME)", nullptr, status);
        namesSeen.push_back(pname);
        lowerCaseInPlace(pname);
        if (pname.find("amd", 0) == std::string::npos) continue;

        status = platforms[i].getDevices(CL_DEVICE_TYPE_GPU, &devices);
        if (status != CL_SUCCESS) reportFailedCall("clGetDeviceIDs (CL_DEVICE_TYPE_GPU)", nullptr, status);
        if (devices.empty()) {
            diagnose("platform \"%s\" has no GPU device", namesSeen.back().c_str());
        } else {
            defDevice = devices[0];
        }
        return;
    }
    diagnose("no OpenCL platform name contains \"amd\"; platforms seen: %s", quotedNames(namesSeen).c_str());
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
