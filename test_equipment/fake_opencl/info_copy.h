#pragma once
// The common answer of the clGet*Info queries: the value's size, and the value
// itself when the caller's buffer is large enough.

#include <CL/cl.h>

#include <cstring>

namespace fakecl {

inline cl_int copyInfo(const void* value, std::size_t valueSize, std::size_t bufferSize, void* buffer,
                       std::size_t* sizeReturned) {
    if (buffer != nullptr) {
        if (bufferSize < valueSize) return CL_INVALID_VALUE;
        std::memcpy(buffer, value, valueSize);
    }
    if (sizeReturned != nullptr) *sizeReturned = valueSize;
    return CL_SUCCESS;
}

}  // namespace fakecl
