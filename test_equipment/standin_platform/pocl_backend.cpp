#include "pocl_backend.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace standin {
namespace {

// Debian's soname for PoCL; STANDIN_POCL_LIBRARY names another file (used by the
// tests to show what happens when PoCL is missing).
constexpr const char* defaultPoclLibrary = "libpocl.so.2";

void sayUnavailable(const char* what, const char* detail) {
    std::fprintf(stderr, "standin_platform: %s%s%s; the stand-in AMD platform is not offered\n", what,
                 detail ? ": " : "", detail ? detail : "");
}

const PoclBackend* loadPocl() {
    static PoclBackend backend{};

    const char* override = std::getenv("STANDIN_POCL_LIBRARY");
    const char* libraryName = (override && *override) ? override : defaultPoclLibrary;

    // RTLD_LOCAL keeps PoCL's own cl* symbols out of the global scope, where they
    // would be confused with the ICD loader's.
    void* library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        sayUnavailable("cannot load PoCL", dlerror());
        return nullptr;
    }

    using GetAddress = void*(CL_API_CALL*)(const char*);
    auto getAddress = reinterpret_cast<GetAddress>(dlsym(library, "clGetExtensionFunctionAddress"));
    if (!getAddress) {
        sayUnavailable("PoCL library exports no clGetExtensionFunctionAddress", libraryName);
        return nullptr;
    }

    // PoCL does not export its ICD platform query by name; it hands it out here.
    auto getPlatformIds = reinterpret_cast<clIcdGetPlatformIDsKHR_fn>(getAddress("clIcdGetPlatformIDsKHR"));
    if (!getPlatformIds) {
        sayUnavailable("PoCL does not answer clIcdGetPlatformIDsKHR", libraryName);
        return nullptr;
    }

    cl_platform_id platform = nullptr;
    cl_uint count = 0;
    cl_int status = getPlatformIds(1, &platform, &count);
    if (status != CL_SUCCESS || count == 0 || !platform) {
        char detail[64];
        std::snprintf(detail, sizeof detail, "status %d, %u platform(s)", status, count);
        sayUnavailable("PoCL offers no platform", detail);
        return nullptr;
    }

    // Every ICD object starts with the pointer to its vendor's dispatch table.
    auto dispatch = *reinterpret_cast<const cl_icd_dispatch* const*>(platform);
    if (!dispatch || !dispatch->clGetPlatformInfo || !dispatch->clGetDeviceIDs) {
        sayUnavailable("PoCL's platform has no usable dispatch table", libraryName);
        return nullptr;
    }

    backend.platform = platform;
    backend.dispatch = dispatch;
    backend.getExtensionFunctionAddress = getAddress;
    // The library stays loaded: PoCL's objects live until the process ends.
    return &backend;
}

}  // namespace

const PoclBackend* poclBackend() {
    static std::once_flag once;
    static const PoclBackend* backend = nullptr;
    std::call_once(once, [] { backend = loadPocl(); });
    return backend;
}

}  // namespace standin
