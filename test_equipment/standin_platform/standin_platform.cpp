#include "standin_platform.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "card_slots.h"
#include "pocl_backend.h"
#include "read_corruption.h"

// The ICD loader routes each call through the dispatch table that the call's first
// object points at, so the platform object needs nothing but that pointer.
struct _cl_platform_id {
    const cl_icd_dispatch* dispatch;
};

namespace standin {

const char* const platformName = "AMD stand-in over Portable Computing Language";

namespace {

_cl_platform_id platformObject{};
cl_icd_dispatch platformDispatch{};

const PoclBackend& pocl() {
    return *poclBackend();
}

bool isStandin(cl_platform_id platform) {
    return platform == &platformObject;
}

cl_int answerString(const char* text, size_t valueSize, void* value, size_t* valueSizeRet) {
    const size_t size = std::strlen(text) + 1;
    if (value) {
        if (valueSize < size) return CL_INVALID_VALUE;
        std::memcpy(value, text, size);
    }
    if (valueSizeRet) *valueSizeRet = size;
    return CL_SUCCESS;
}

constexpr cl_device_type knownDeviceTypes = CL_DEVICE_TYPE_DEFAULT | CL_DEVICE_TYPE_CPU | CL_DEVICE_TYPE_GPU |
                                            CL_DEVICE_TYPE_ACCELERATOR | CL_DEVICE_TYPE_CUSTOM;

// The platform presents PoCL's devices as its GPUs: a query that includes GPUs
// (or asks for the default or for all) gets them, any other type finds none.
bool typeIncludesPoclDevices(cl_device_type type) {
    return type == CL_DEVICE_TYPE_ALL || (type & (CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_DEFAULT)) != 0;
}

cl_int CL_API_CALL getDeviceIds(cl_platform_id platform, cl_device_type type, cl_uint numEntries, cl_device_id* devices,
                                cl_uint* numDevices) {
    if (!isStandin(platform)) return CL_INVALID_PLATFORM;
    if (type != CL_DEVICE_TYPE_ALL && (type & ~knownDeviceTypes) != 0) {
        return CL_INVALID_DEVICE_TYPE;
    }
    if ((numEntries == 0 && devices) || (!devices && !numDevices)) return CL_INVALID_VALUE;
    if (!typeIncludesPoclDevices(type)) {
        if (numDevices) *numDevices = 0;
        return CL_DEVICE_NOT_FOUND;
    }
    const std::vector<cl_device_id> shown = visibleDevices(pocl());
    if (shown.empty()) {
        if (numDevices) *numDevices = 0;
        return CL_DEVICE_NOT_FOUND;
    }
    if (numDevices) *numDevices = static_cast<cl_uint>(shown.size());
    if (devices)
        for (cl_uint i = 0; i < numEntries && i < shown.size(); ++i)
            devices[i] = shown[i];
    return CL_SUCCESS;
}

// Context properties may name the stand-in platform; PoCL only knows its own.
std::vector<cl_context_properties> withPoclPlatform(const cl_context_properties* properties) {
    std::vector<cl_context_properties> translated;
    if (!properties) return translated;
    for (const cl_context_properties* p = properties; *p != 0; p += 2) {
        cl_context_properties value = p[1];
        if (p[0] == CL_CONTEXT_PLATFORM && isStandin(reinterpret_cast<cl_platform_id>(value))) {
            value = reinterpret_cast<cl_context_properties>(pocl().platform);
        }
        translated.push_back(p[0]);
        translated.push_back(value);
    }
    translated.push_back(0);
    return translated;
}

const cl_context_properties* dataOrNull(const std::vector<cl_context_properties>& list) {
    return list.empty() ? nullptr : list.data();
}

cl_context CL_API_CALL createContext(const cl_context_properties* properties, cl_uint numDevices,
                                     const cl_device_id* devices,
                                     void(CL_CALLBACK* notify)(const char*, const void*, size_t, void*), void* userData,
                                     cl_int* status) {
    const auto translated = withPoclPlatform(properties);
    return pocl().dispatch->clCreateContext(dataOrNull(translated), numDevices, devices, notify, userData, status);
}

cl_context CL_API_CALL createContextFromType(const cl_context_properties* properties, cl_device_type type,
                                             void(CL_CALLBACK* notify)(const char*, const void*, size_t, void*),
                                             void* userData, cl_int* status) {
    if (type != CL_DEVICE_TYPE_ALL && !typeIncludesPoclDevices(type)) {
        if (status) {
            *status = (type & ~knownDeviceTypes) != 0 ? CL_INVALID_DEVICE_TYPE : CL_DEVICE_NOT_FOUND;
        }
        return nullptr;
    }
    const auto translated = withPoclPlatform(properties);
    return pocl().dispatch->clCreateContextFromType(dataOrNull(translated), CL_DEVICE_TYPE_ALL, notify, userData,
                                                    status);
}

cl_int CL_API_CALL unloadPlatformCompiler(cl_platform_id platform) {
    if (!isStandin(platform)) return CL_INVALID_PLATFORM;
    return pocl().dispatch->clUnloadPlatformCompiler(pocl().platform);
}

void* CL_API_CALL getExtensionFunctionAddressForPlatform(cl_platform_id platform, const char* name) {
    if (!isStandin(platform)) return nullptr;
    return pocl().dispatch->clGetExtensionFunctionAddressForPlatform(pocl().platform, name);
}

void buildPlatform() {
    if (!poclBackend()) return;
    // Start from PoCL's own table so that nothing reached through the platform is left
    // without an answer, then take over every entry whose arguments name a platform.
    platformDispatch = *pocl().dispatch;
    platformDispatch.clGetPlatformInfo = getPlatformInfo;
    platformDispatch.clGetDeviceIDs = getDeviceIds;
    platformDispatch.clCreateContext = createContext;
    platformDispatch.clCreateContextFromType = createContextFromType;
    platformDispatch.clUnloadPlatformCompiler = unloadPlatformCompiler;
    platformDispatch.clGetExtensionFunctionAddressForPlatform = getExtensionFunctionAddressForPlatform;
    platformObject.dispatch = &platformDispatch;
    installReadCorruption(pocl());
    installPciAddresses(pocl());
}

}  // namespace

cl_platform_id standinPlatform() {
    static std::once_flag once;
    std::call_once(once, buildPlatform);
    return platformObject.dispatch ? &platformObject : nullptr;
}

cl_int CL_API_CALL getPlatformInfo(cl_platform_id platform, cl_platform_info name, size_t valueSize, void* value,
                                   size_t* valueSizeRet) {
    if (!isStandin(platform) || !platformObject.dispatch) return CL_INVALID_PLATFORM;
    if (name == CL_PLATFORM_NAME) return answerString(platformName, valueSize, value, valueSizeRet);
    // Profile, version, vendor, extensions and the ICD suffix are PoCL's.
    return pocl().dispatch->clGetPlatformInfo(pocl().platform, name, valueSize, value, valueSizeRet);
}

}  // namespace standin
