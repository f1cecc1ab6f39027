// The one platform this library offers: named so that a program looking for an AMD
// platform picks it, answering its GPU device query with PoCL's devices, and handing
// everything else to PoCL.
#pragma once

#include "opencl_icd.h"

namespace standin {

// The name reported for CL_PLATFORM_NAME.
extern const char* const platformName;

// The platform object, or nullptr when PoCL is unavailable (the reason has then been
// written to standard error).
cl_platform_id standinPlatform();

// The platform query the ICD loader asks for by name; answers for the stand-in
// platform object only.
cl_int CL_API_CALL getPlatformInfo(cl_platform_id platform, cl_platform_info name, size_t valueSize, void* value,
                                   size_t* valueSizeRet);

}  // namespace standin
