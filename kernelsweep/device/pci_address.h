#pragma once
// A device's PCI address, where its platform tells it, so that two identical
// cards in one host can be told apart.

#include <string>

#include "opencl_host/bindings.h"

namespace kernelsweep {

// "dddd:bb:dd.f" from cl_khr_pci_bus_info, or "bb:dd.f" from AMD's topology
// query on AMD's own platform; empty when neither answers.
std::string pciAddress(const cl::Device& device);

}  // namespace kernelsweep
