/*
 * Builds a CardIdentity from a device's figures and the run's placement, then renders it as a key
 * for matching runs, a label for lines and a caveat note. All three prefer the PCI address. They
 * fall back to host, platform or device index and the assigned GPU only when that address is
 * empty.
 */
#include "kernelsweep/placement/card_identity.h"

namespace kernelsweep {

CardIdentity cardIdentityOf(const DeviceInfo& device, const RunPlacement& placement) {
    CardIdentity card;
    card.host = placement.host;
    card.name = device.name;
    card.vendor = device.vendor;
    card.driverVersion = device.driverVersion;
    card.platform = device.platformName;
    card.pciAddress = device.pciAddress;
    card.deviceIndex = device.index;
    const std::vector<std::string> assigned = placement.scheduler.assignedGpus();
    // The scheduler's n-th GPU is taken as device n. A device index past the list, or no list at
    // all, leaves assignedGpu empty.
    if (device.index < assigned.size()) card.assignedGpu = assigned[device.index];
    return card;
}

std::string cardKey(const CardIdentity& card) {
    // With a PCI address the key and the label are the same text, "host pci".
    if (!card.pciAddress.empty()) return card.host + " " + card.pciAddress;
    std::string key = card.host + " " + card.platform + " #" + std::to_string(card.deviceIndex);
    if (!card.assignedGpu.empty()) key += " gpu " + card.assignedGpu;
    return key;
}

std::string cardLabel(const CardIdentity& card) {
    if (!card.pciAddress.empty()) return card.host + " " + card.pciAddress;
    std::string label = card.host + " device " + std::to_string(card.deviceIndex);
    if (!card.assignedGpu.empty()) label += " (GPU " + card.assignedGpu + ")";
    return label;
}

std::string identityNote(const CardIdentity& card) {
    if (!card.pciAddress.empty()) return "";
    return "the platform gives no PCI address: the card is told apart only by host, platform, device index" +
           std::string(card.assignedGpu.empty() ? "" : " and the GPU the scheduler assigned") +
           ", not from an identical card moved to another slot";
}

}  // namespace kernelsweep
