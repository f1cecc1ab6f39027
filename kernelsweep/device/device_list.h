#pragma once
// --list: the platforms and devices as this process's OpenCL sees them.

#include <cstdio>

namespace kernelsweep {

// Prints every platform and its devices of every type with their indices,
// type, compute units, global and largest-allocation memory. Uses OpenCL in
// this process: for --list only. Returns false when no platform answers.
bool printDeviceList(std::FILE* out);

}  // namespace kernelsweep
