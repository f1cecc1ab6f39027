#pragma once
// Bytes as lower-case hexadecimal, two digits a byte in their order: how
// hashes, headers and digests read in lines, JSON and command lines alike.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kernelsweep {

std::string hexText(const std::uint8_t* bytes, std::size_t count);

template <std::size_t N>
std::string hexText(const std::array<std::uint8_t, N>& bytes) {
    return hexText(bytes.data(), N);
}

}  // namespace kernelsweep
