#pragma once
// --list: the platforms and devices as this process's OpenCL sees them.

#include <cstdio>

namespace kernelsweep {

// Prints every platform and its devices of every type with their indices:
// per device its OpenCL and driver versions, PCI address where the platform
// reports one (so that identical cards can be told apart), compute units,
// largest work-group, local, global and largest-allocation memory; the device
// the default selection picks is marked. Uses OpenCL in this process: for
// --list only. Returns false when no platform answers.
bool printDeviceList(std::FILE* out);

}  // namespace kernelsweep
