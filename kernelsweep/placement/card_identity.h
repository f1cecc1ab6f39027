#pragma once
// A card as the same card across runs and hosts. Its PCI address on its host
// tells it from a twin of the same model; where the platform gives none, the
// host, the platform, the device's index and the GPU the scheduler assigned
// are all there is, and the identity says so.

#include <string>

#include "kernelsweep/placement/run_placement.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

struct CardIdentity {
    std::string host;
    std::string name;           // CL_DEVICE_NAME
    std::string vendor;         // CL_DEVICE_VENDOR
    std::string driverVersion;  // CL_DRIVER_VERSION
    std::string platform;       // CL_PLATFORM_NAME
    std::string pciAddress;     // empty: the platform gives none
    unsigned deviceIndex = 0;   // among the platform's devices of the chosen type
    std::string assignedGpu;    // the scheduler's GPU for this device; empty outside a scheduler
};

// The identity of device as the sweep placed it: the scheduler's n-th
// assigned GPU is the runtime's device n (AMD's runtime shows only those).
CardIdentity cardIdentityOf(const DeviceInfo& device, const RunPlacement& placement);

// The key two runs of one card share: "host pci" where the PCI address is
// known, otherwise "host platform #index gpu G".
std::string cardKey(const CardIdentity& card);

// How the card is named on a line: its host and PCI address, or its host,
// device index and assigned GPU.
std::string cardLabel(const CardIdentity& card);

// Empty where the PCI address is known; otherwise the sentence that says the
// card cannot be told from an identical one on its host by anything stronger.
std::string identityNote(const CardIdentity& card);

}  // namespace kernelsweep
