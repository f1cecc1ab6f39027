#pragma once
// Byte order of the hashing code. Lanes and Words are stored little-endian, and
// this code targets little-endian hosts only (x86, ARM), where that is the
// plain memory image: loads and stores are memcpy, which keeps unaligned and
// type-punned access well defined and still compiles to single instructions.
// A big-endian host stops the build here rather than computing wrong digests.

#include <cstdint>
#include <cstring>

#if defined(__BYTE_ORDER__) && defined(__ORDER_LITTLE_ENDIAN__)
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "refhash assumes a little-endian host"
#endif
#elif !defined(_MSC_VER)  // every MSVC target is little-endian
#error "refhash cannot tell the host byte order"
#endif

namespace refhash::detail {

inline std::uint64_t loadLe64(const void* bytes) {
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

inline std::uint32_t loadLe32(const void* bytes) {
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

}  // namespace refhash::detail
