// bare_run: only the OpenCL work that a run of kernelcheck cannot avoid, as the
// yardstick for the tool's whole run. It chooses the first GPU of the first
// platform whose name contains "amd", builds "kernels.cl" from the working
// directory with the tool's options, uploads the run's Cache, launches "Init1"
// and "Init2" once each as one work-group of 64 and reads each one's 64 items
// back. No host reference, no report, no waiting for a key. Any failure ends
// it with status 1 and a message on standard error, so that a broken setup is
// never timed as if it were a run.
// Bare on purpose: plain OpenCL C calls, no bindings and no diagnostics layer,
// so that it measures the floor; only the platform-name rule is shared.

#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cachegen/generated_cache.h"
#include "kernelcheck/kernel_contract.h"
#include "opencl_host/platform_choice.h"

using namespace kernelcheck;

namespace {

void check(cl_int status, const char* what) {
    if (status == CL_SUCCESS) return;
    std::fprintf(stderr, "bare_run: %s failed with status %d\n", what, static_cast<int>(status));
    std::exit(1);
}

void fail(const char* message) {
    std::fprintf(stderr, "bare_run: %s\n", message);
    std::exit(1);
}

cl_device_id firstAmdGpu() {
    cl_uint platformCount = 0;
    check(clGetPlatformIDs(0, nullptr, &platformCount), "clGetPlatformIDs");
    std::vector<cl_platform_id> platforms(platformCount);
    if (platformCount > 0) check(clGetPlatformIDs(platformCount, platforms.data(), nullptr), "clGetPlatformIDs");

    for (cl_platform_id platform : platforms) {
        char name[256] = {};
        check(clGetPlatformInfo(platform, CL_PLATFORM_NAME, sizeof name - 1, name, nullptr), "clGetPlatformInfo");
        if (!opencl_host::nameContains(name, "amd")) continue;

        cl_device_id device = nullptr;
        check(clGetDeviceIDs(platform, CL_DEVICE_TYPE_GPU, 1, &device, nullptr), "clGetDeviceIDs");
        return device;
    }
    fail("no platform whose name contains \"amd\"");
    return nullptr;
}

std::string readSource(const char* fileName) {
    std::FILE* file = std::fopen(fileName, "r");
    if (file == nullptr) fail("cannot open kernels.cl");
    std::string text;
    char chunk[1 << 16];
    std::size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, count);
    std::fclose(file);
    return text;
}

cl_program buildProgram(cl_context context, cl_device_id device) {
    const std::string source = readSource("kernels.cl");
    const char* text = source.c_str();
    const std::size_t length = source.size();
    cl_int status = CL_SUCCESS;
    cl_program program = clCreateProgramWithSource(context, 1, &text, &length, &status);
    check(status, "clCreateProgramWithSource");
    check(clBuildProgram(program, 1, &device, "-cl-std=CL2.0 -Werror", nullptr, nullptr), "clBuildProgram");
    return program;
}

cl_kernel createKernel(cl_program program, const char* name) {
    cl_int status = CL_SUCCESS;
    cl_kernel kernel = clCreateKernel(program, name, &status);
    check(status, name);
    return kernel;
}

cl_mem createBuffer(cl_context context, std::size_t size) {
    cl_int status = CL_SUCCESS;
    cl_mem buffer = clCreateBuffer(context, CL_MEM_READ_WRITE, size, nullptr, &status);
    check(status, "clCreateBuffer");
    return buffer;
}

void runKernel(cl_command_queue queue, cl_kernel kernel, cl_mem cache, cl_mem result, std::uint32_t* row) {
    const cl_uint itemCount = kCacheItems;
    const cl_uint itemsToDerive = kItemsCompared;
    const cl_uint firstItem = kFirstItemArg;
    check(clSetKernelArg(kernel, 0, sizeof cache, &cache), "clSetKernelArg 0");
    check(clSetKernelArg(kernel, 1, sizeof result, &result), "clSetKernelArg 1");
    check(clSetKernelArg(kernel, 2, sizeof itemCount, &itemCount), "clSetKernelArg 2");
    check(clSetKernelArg(kernel, 3, sizeof itemsToDerive, &itemsToDerive), "clSetKernelArg 3");
    check(clSetKernelArg(kernel, 4, sizeof firstItem, &firstItem), "clSetKernelArg 4");

    const std::size_t globalSize = kItemsCompared;
    const std::size_t localSize = kWorkGroupSize;
    check(clEnqueueNDRangeKernel(queue, kernel, 1, nullptr, &globalSize, &localSize, 0, nullptr, nullptr),
          "clEnqueueNDRangeKernel");
    // The queue is in order, so the blocking read also waits for the kernel.
    check(clEnqueueReadBuffer(queue, result, CL_TRUE, 0, kResultBytes, row, 0, nullptr, nullptr),
          "clEnqueueReadBuffer");
}

}  // namespace

int main() {
    cl_device_id device = firstAmdGpu();
    if (device == nullptr) fail("the platform has no GPU device");

    cl_int status = CL_SUCCESS;
    cl_context context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &status);
    check(status, "clCreateContext");
    cl_command_queue queue = clCreateCommandQueue(context, device, 0, &status);
    check(status, "clCreateCommandQueue");

    cl_program program = buildProgram(context, device);
    cl_kernel init1 = createKernel(program, "Init1");
    cl_kernel init2 = createKernel(program, "Init2");

    std::vector<std::uint8_t> blocks(kCacheBytes);
    cachegen::fillCache(blocks.data());
    std::vector<std::uint32_t> rows(2 * kRowWords);

    cl_mem cache = createBuffer(context, kCacheBytes);
    cl_mem result = createBuffer(context, kResultBytes);
    check(clEnqueueWriteBuffer(queue, cache, CL_TRUE, 0, kCacheBytes, blocks.data(), 0, nullptr, nullptr),
          "clEnqueueWriteBuffer");

    runKernel(queue, init1, cache, result, rows.data());
    runKernel(queue, init2, cache, result, rows.data() + kRowWords);

    clReleaseMemObject(result);
    clReleaseMemObject(cache);
    clReleaseKernel(init2);
    clReleaseKernel(init1);
    clReleaseProgram(program);
    clReleaseCommandQueue(queue);
    clReleaseContext(context);
    return 0;
}
