#include "read_corruption.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace standin {
namespace {

cl_device_id corruptedDevice = nullptr;
const cl_icd_dispatch* poclTable = nullptr;
decltype(cl_icd_dispatch::clEnqueueReadBuffer) trueRead = nullptr;

cl_int CL_API_CALL corruptingRead(cl_command_queue queue, cl_mem buffer, cl_bool blocking, size_t offset, size_t size,
                                  void* ptr, cl_uint waitCount, const cl_event* waitList, cl_event* event) {
    const cl_int status = trueRead(queue, buffer, blocking, offset, size, ptr, waitCount, waitList, event);
    if (status != CL_SUCCESS || !ptr) return status;
    cl_device_id device = nullptr;
    if (poclTable->clGetCommandQueueInfo(queue, CL_QUEUE_DEVICE, sizeof device, &device, nullptr) != CL_SUCCESS ||
        device != corruptedDevice) {
        return status;
    }
    // The Words must be there before they can be changed.
    if (!blocking) poclTable->clFinish(queue);
    auto* bytes = static_cast<unsigned char*>(ptr);
    for (size_t at = 0; at + sizeof(std::uint32_t) <= size; at += sizeof(std::uint32_t)) {
        std::uint32_t word;
        std::memcpy(&word, bytes + at, sizeof word);
        if ((word & 0xFFu) != 0x42u) continue;
        word ^= 0x100u;
        std::memcpy(bytes + at, &word, sizeof word);
    }
    return status;
}

}  // namespace

void installReadCorruption(const PoclBackend& pocl) {
    const char* knob = std::getenv("STANDIN_CORRUPT_READS");
    if (!knob || !*knob) return;
    char* end = nullptr;
    const unsigned long index = std::strtoul(knob, &end, 10);
    cl_uint count = 0;
    pocl.dispatch->clGetDeviceIDs(pocl.platform, CL_DEVICE_TYPE_ALL, 0, nullptr, &count);
    if (*end != '\0' || index >= count) {
        std::fprintf(stderr, "standin_platform: STANDIN_CORRUPT_READS=%s names no device (%u devices)\n", knob, count);
        return;
    }
    std::vector<cl_device_id> devices(count);
    pocl.dispatch->clGetDeviceIDs(pocl.platform, CL_DEVICE_TYPE_ALL, count, devices.data(), nullptr);
    corruptedDevice = devices[index];
    poclTable = pocl.dispatch;
    trueRead = pocl.dispatch->clEnqueueReadBuffer;
    // Every PoCL object points at this one table (writable data in PoCL 3.1),
    // so replacing its read entry catches the reads of every queue.
    const_cast<cl_icd_dispatch*>(pocl.dispatch)->clEnqueueReadBuffer = corruptingRead;
}

}  // namespace standin
