#include "kernelcheck/kernel_dispatch.h"

#include <string>

#include "cachegen/generated_cache.h"
#include "kernelcheck/kernel_contract.h"
#include "kernelcheck/reference_row.h"
#include "opencl_host/diagnostics.h"

namespace kernelcheck {

using opencl_host::diagnose;
using opencl_host::reportFailedCall;

namespace {

void createBuffer(const cl::Context& context, std::size_t size, const char* name, cl::Buffer& buffer) {
    if (context() == nullptr) {
        diagnose("no context; buffer %s not created", name);
        return;
    }
    cl_int status = CL_SUCCESS;
    cl::Buffer created(context, CL_MEM_READ_WRITE, size, nullptr, &status);
    if (status != CL_SUCCESS) reportFailedCall("clCreateBuffer", name, status);
    buffer = created;
}

// Zeros in result before each launch: a launch that fails, or that leaves part
// of result unwritten, then shows zeros in its row rather than the previous
// kernel's output or whatever the new buffer held.
bool clearResult(const cl::CommandQueue& queue, const cl::Buffer& result, const char* kernelName) {
    static const std::uint8_t zeros[kResultBytes] = {};
    const cl_int status = queue.enqueueWriteBuffer(result, CL_TRUE, 0, kResultBytes, zeros);
    if (status != CL_SUCCESS) {
        reportFailedCall("clEnqueueWriteBuffer", ("clearing result before " + std::string(kernelName)).c_str(), status);
    }
    return status == CL_SUCCESS;
}

void bindArguments(cl::Kernel& kernel, const char* kernelName, const cl::Buffer& cache, const cl::Buffer& result) {
    const std::uint32_t itemCount = kCacheItems;
    const std::uint32_t itemsToDerive = kItemsCompared;
    const std::uint32_t firstItem = kFirstItemArg;
    const cl_int statuses[] = {
        kernel.setArg(0, cache),         kernel.setArg(1, result),    kernel.setArg(2, itemCount),
        kernel.setArg(3, itemsToDerive), kernel.setArg(4, firstItem),
    };
    for (std::size_t index = 0; index < sizeof statuses / sizeof statuses[0]; ++index) {
        if (statuses[index] != CL_SUCCESS) {
            const std::string detail = std::string(kernelName) + ", argument " + std::to_string(index);
            reportFailedCall("clSetKernelArg", detail.c_str(), statuses[index]);
        }
    }
}

bool launch(const cl::CommandQueue& queue, const cl::Kernel& kernel, const char* kernelName) {
    const cl_int status =
        queue.enqueueNDRangeKernel(kernel, cl::NullRange, cl::NDRange(kItemsCompared), cl::NDRange(kWorkGroupSize));
    if (status != CL_SUCCESS) reportFailedCall("clEnqueueNDRangeKernel", kernelName, status);
    return status == CL_SUCCESS;
}

}  // namespace

void runKernelRow(cl::CommandQueue& queue, cl::Kernel& kernel, const char* kernelName, cl::Buffer& cache,
                  cl::Buffer& result, std::uint32_t* row) {
    if (queue() == nullptr || result() == nullptr) {
        diagnose("no command queue or result buffer; %s not run", kernelName);
        return;
    }
    const bool cleared = clearResult(queue, result, kernelName);

    bool launched = false;
    if (kernel() == nullptr) {
        diagnose("kernel %s missing; launch skipped", kernelName);
    } else if (cache() == nullptr) {
        diagnose("no cache buffer; %s not launched", kernelName);
    } else {
        bindArguments(kernel, kernelName, cache, result);
        launched = launch(queue, kernel, kernelName);
    }

    cl_int status = queue.finish();
    if (status != CL_SUCCESS) reportFailedCall("clFinish", kernelName, status);

    // With neither the clearing nor this kernel reaching result, it still holds
    // the previous kernel's output; the row keeps its zeros instead.
    if (!cleared && !launched) {
        diagnose("result neither cleared nor written by %s; read-back skipped", kernelName);
        return;
    }
    status = queue.enqueueReadBuffer(result, CL_TRUE, 0, kResultBytes, row);
    if (status != CL_SUCCESS) reportFailedCall("clEnqueueReadBuffer", kernelName, status);
}

void dispatchKernels(cl::Context& context, cl::CommandQueue& queue, cl::Kernel& kernelInit1, cl::Kernel& kernelInit2,
                     cl::Buffer& cache, cl::Buffer& result, std::uint8_t* blocks, std::uint32_t* resBlocks) {
    cachegen::fillCache(blocks);

    createBuffer(context, kCacheBytes, "cache", cache);
    createBuffer(context, kResultBytes, "result", result);

    if (queue() == nullptr || cache() == nullptr) {
        diagnose("no command queue or cache buffer; Cache not copied to the device");
    } else {
        const cl_int status = queue.enqueueWriteBuffer(cache, CL_TRUE, 0, kCacheBytes, blocks);
        if (status != CL_SUCCESS) reportFailedCall("clEnqueueWriteBuffer", "cache", status);
    }

    computeReferenceRow(blocks, resBlocks);

    runKernelRow(queue, kernelInit1, kInit1Name, cache, result, resBlocks + kRowWords);
    runKernelRow(queue, kernelInit2, kInit2Name, cache, result, resBlocks + 2 * kRowWords);
}

}  // namespace kernelcheck
