// Knobs that make the stand-in's devices look like cards in slots of a GPU
// node, for tests of programs run under a scheduler:
// - ROCR_VISIBLE_DEVICES=<i,j,...> shows only PoCL's devices i, j, ... and in
//   that order, as AMD's runtime shows only the GPUs a job was given;
// - STANDIN_PCI_ADDRESSES=<dddd:bb:dd.f,...> gives PoCL's device n the n-th
//   address, answered through cl_khr_pci_bus_info, so that two identical
//   devices can be told apart.
// STANDIN_CORRUPT_READS keeps counting PoCL's devices, whatever is shown.
#pragma once

#include <vector>

#include "pocl_backend.h"

namespace standin {

// PoCL's devices as the platform shows them: all of them, or those
// ROCR_VISIBLE_DEVICES names (an index past the last is left out, with a line
// on standard error).
std::vector<cl_device_id> visibleDevices(const PoclBackend& pocl);

// When STANDIN_PCI_ADDRESSES is set, routes PoCL's device queries through a
// copy that adds cl_khr_pci_bus_info to the extensions and answers
// CL_DEVICE_PCI_BUS_INFO_KHR. Does nothing otherwise.
void installPciAddresses(const PoclBackend& pocl);

}  // namespace standin
