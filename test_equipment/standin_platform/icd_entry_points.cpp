// The two functions an ICD loader looks up in a vendor library: the only symbols this
// library exports.
#include <cstring>

#include "opencl_icd.h"
#include "pocl_backend.h"
#include "standin_platform.h"

namespace {

cl_int CL_API_CALL icdGetPlatformIds(cl_uint numEntries, cl_platform_id* platforms, cl_uint* numPlatforms) {
    if ((numEntries == 0 && platforms) || (!platforms && !numPlatforms)) return CL_INVALID_VALUE;
    cl_platform_id platform = standin::standinPlatform();
    if (numPlatforms) *numPlatforms = platform ? 1 : 0;
    if (!platform) return CL_PLATFORM_NOT_FOUND_KHR;
    if (platforms) platforms[0] = platform;
    return CL_SUCCESS;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* CL_API_CALL clGetExtensionFunctionAddress(const char* name) {
    if (!name) return nullptr;
    if (std::strcmp(name, "clIcdGetPlatformIDsKHR") == 0) {
        return reinterpret_cast<void*>(icdGetPlatformIds);
    }
    if (std::strcmp(name, "clGetPlatformInfo") == 0) {
        return reinterpret_cast<void*>(standin::getPlatformInfo);
    }
    // Extension functions are PoCL's; they take PoCL's objects, which is what the
    // stand-in's devices are.
    const standin::PoclBackend* pocl = standin::poclBackend();
    return pocl ? pocl->getExtensionFunctionAddress(name) : nullptr;
}
