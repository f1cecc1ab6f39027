#include "card_slots.h"

#include <CL/cl_ext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace standin {
namespace {

std::vector<cl_device_id> allPoclDevices(const PoclBackend& pocl) {
    cl_uint count = 0;
    pocl.dispatch->clGetDeviceIDs(pocl.platform, CL_DEVICE_TYPE_ALL, 0, nullptr, &count);
    std::vector<cl_device_id> devices(count);
    if (count) pocl.dispatch->clGetDeviceIDs(pocl.platform, CL_DEVICE_TYPE_ALL, count, devices.data(), nullptr);
    return devices;
}

std::vector<std::string> commaList(const char* text) {
    std::vector<std::string> items;
    std::string item;
    for (const char* c = text;; ++c) {
        if (*c == ',' || *c == '\0') {
            if (!item.empty()) items.push_back(item);
            item.clear();
            if (*c == '\0') break;
        } else {
            item += *c;
        }
    }
    return items;
}

std::vector<cl_device_id> addressedDevices;
std::vector<cl_device_pci_bus_info_khr> addresses;
decltype(cl_icd_dispatch::clGetDeviceInfo) trueDeviceInfo = nullptr;

cl_int answer(const void* bytes, size_t size, size_t valueSize, void* value, size_t* valueSizeRet) {
    if (value) {
        if (valueSize < size) return CL_INVALID_VALUE;
        std::memcpy(value, bytes, size);
    }
    if (valueSizeRet) *valueSizeRet = size;
    return CL_SUCCESS;
}

cl_int CL_API_CALL deviceInfoWithAddress(cl_device_id device, cl_device_info name, size_t valueSize, void* value,
                                         size_t* valueSizeRet) {
    std::size_t slot = 0;
    while (slot < addressedDevices.size() && addressedDevices[slot] != device) ++slot;
    if (slot == addressedDevices.size()) return trueDeviceInfo(device, name, valueSize, value, valueSizeRet);
    if (name == CL_DEVICE_PCI_BUS_INFO_KHR)
        return answer(&addresses[slot], sizeof addresses[slot], valueSize, value, valueSizeRet);
    if (name == CL_DEVICE_EXTENSIONS) {
        size_t size = 0;
        const cl_int status = trueDeviceInfo(device, name, 0, nullptr, &size);
        if (status != CL_SUCCESS) return status;
        std::string extensions(size, '\0');
        trueDeviceInfo(device, name, size, extensions.data(), nullptr);
        extensions.resize(std::strlen(extensions.c_str()));
        extensions += extensions.empty() || extensions.back() == ' ' ? "cl_khr_pci_bus_info" : " cl_khr_pci_bus_info";
        return answer(extensions.c_str(), extensions.size() + 1, valueSize, value, valueSizeRet);
    }
    return trueDeviceInfo(device, name, valueSize, value, valueSizeRet);
}

}  // namespace

std::vector<cl_device_id> visibleDevices(const PoclBackend& pocl) {
    const std::vector<cl_device_id> all = allPoclDevices(pocl);
    const char* assigned = std::getenv("ROCR_VISIBLE_DEVICES");
    if (!assigned) return all;
    std::vector<cl_device_id> shown;
    for (const std::string& item : commaList(assigned)) {
        char* end = nullptr;
        const unsigned long index = std::strtoul(item.c_str(), &end, 10);
        if (*end != '\0' || index >= all.size()) {
            std::fprintf(stderr, "standin_platform: ROCR_VISIBLE_DEVICES=%s: %s names no device (%zu devices)\n",
                         assigned, item.c_str(), all.size());
            continue;
        }
        shown.push_back(all[index]);
    }
    return shown;
}

void installPciAddresses(const PoclBackend& pocl) {
    const char* knob = std::getenv("STANDIN_PCI_ADDRESSES");
    if (!knob || !*knob) return;
    const std::vector<cl_device_id> all = allPoclDevices(pocl);
    const std::vector<std::string> given = commaList(knob);
    for (std::size_t n = 0; n < given.size() && n < all.size(); ++n) {
        unsigned domain = 0, bus = 0, device = 0, function = 0;
        char extra = 0;
        if (std::sscanf(given[n].c_str(), "%x:%x:%x.%x%c", &domain, &bus, &device, &function, &extra) != 4) {
            std::fprintf(stderr, "standin_platform: STANDIN_PCI_ADDRESSES: %s is no dddd:bb:dd.f address\n",
                         given[n].c_str());
            continue;
        }
        addressedDevices.push_back(all[n]);
        addresses.push_back(cl_device_pci_bus_info_khr{domain, bus, device, function});
    }
    trueDeviceInfo = pocl.dispatch->clGetDeviceInfo;
    // PoCL's objects all point at this one table (writable data in PoCL 3.1), as for the read corruption.
    const_cast<cl_icd_dispatch*>(pocl.dispatch)->clGetDeviceInfo = deviceInfoWithAddress;
}

}  // namespace standin
