// PoCL, reached directly rather than through the ICD loader: the library that does
// every piece of real work behind the stand-in platform.
#pragma once

#include "opencl_icd.h"

namespace standin {

struct PoclBackend {
    cl_platform_id platform;          // PoCL's own platform object
    const cl_icd_dispatch* dispatch;  // the table PoCL's objects point at
    void*(CL_API_CALL* getExtensionFunctionAddress)(const char* name);
};

// Loads PoCL on the first call and keeps it for the life of the process. Returns
// nullptr when PoCL cannot be loaded or offers no platform; the reason is then
// written once to standard error.
const PoclBackend* poclBackend();

}  // namespace standin
