#pragma once
// In a worker: the devices a selection names, and what they report.

#include <vector>

#include "kernelsweep/device/worker_messages.h"
#include "kernelsweep/sweep_types.h"
#include "opencl_host/bindings.h"

namespace kernelsweep {

// The OpenCL device type for "gpu", "cpu", "accelerator" or "all"; false for other text.
bool deviceTypeFromText(const std::string& text, cl_device_type& type);

// Finds the platform and devices of selection (every match for "all", else
// one). Fills devices and their infos (without kernel figures), or returns
// false with the reason in report.
bool chooseSelectedDevices(const DeviceSelection& selection, cl::Platform& platform, std::vector<cl::Device>& devices,
                           std::vector<DeviceInfo>& infos, SetupReport& report);

}  // namespace kernelsweep
