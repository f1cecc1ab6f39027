/*
 * Turns a device's PCI location into text, trying the bus-info extension query first and AMD's
 * topology query second, and returning an empty string when neither extension is listed or neither
 * query succeeds.
 */
#include "kernelsweep/device/pci_address.h"

#include <CL/cl_ext.h>

#include <cstdio>

namespace kernelsweep {
namespace {

// Both the extension list and the name are padded with spaces, so only a whole name matches:
// "cl_khr_pci" would not match inside "cl_khr_pci_bus_info".
bool hasExtension(const cl::Device& device, const char* name) {
    const std::string extensions = " " + device.getInfo<CL_DEVICE_EXTENSIONS>() + " ";
    return extensions.find(std::string(" ") + name + " ") != std::string::npos;
}

}  // namespace

std::string pciAddress(const cl::Device& device) {
    // Both formats fit easily, and snprintf truncates rather than writing past the end.
    char text[40];
    if (hasExtension(device, "cl_khr_pci_bus_info")) {
        cl_device_pci_bus_info_khr bus = {};
        if (::clGetDeviceInfo(device(), CL_DEVICE_PCI_BUS_INFO_KHR, sizeof bus, &bus, nullptr) == CL_SUCCESS) {
            std::snprintf(text, sizeof text, "%04x:%02x:%02x.%x", bus.pci_domain, bus.pci_bus, bus.pci_device,
                          bus.pci_function);
            return text;
        }
    }
    if (hasExtension(device, "cl_amd_device_attribute_query")) {
        cl_device_topology_amd topology = {};
        // Only a PCIe topology carries bus, device and function, so any other type falls through
        // to the empty result.
        if (::clGetDeviceInfo(device(), CL_DEVICE_TOPOLOGY_AMD, sizeof topology, &topology, nullptr) == CL_SUCCESS &&
            topology.raw.type == CL_DEVICE_TOPOLOGY_TYPE_PCIE_AMD) {
            // The casts to unsigned char stop a field with its high bit set from printing as a
            // sign-extended value.
            std::snprintf(text, sizeof text, "%02x:%02x.%x", static_cast<unsigned char>(topology.pcie.bus),
                          static_cast<unsigned char>(topology.pcie.device),
                          static_cast<unsigned char>(topology.pcie.function));
            return text;
        }
    }
    return "";
}

}  // namespace kernelsweep
