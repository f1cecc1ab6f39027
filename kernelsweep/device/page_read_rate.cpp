/*
 * Times two memory-reading kernels from the program's own kernel source against a buffer of pages,
 * and reports how many pages were read and the best kernel time. Each measurement builds the
 * program, allocates an output buffer, creates and sets up its kernel, and then hands it to
 * bestTime. bestTime launches the kernel repeatedly in work-groups of kLocalSize and keeps the
 * shortest profiled duration. Any OpenCL failure becomes an error string and a false return.
 */
#include "kernelsweep/device/page_read_rate.h"

#include <algorithm>
#include <limits>

#include "kernelsweep/device/search_launch.h"
#include "opencl_host/program_build.h"
#include "opencl_host/status_name.h"

namespace kernelsweep {
namespace {

using opencl_host::failedCall;

// Both kernels run in groups of this size, so every global size is made a multiple of it.
constexpr std::size_t kLocalSize = 64;

// The best kernel time of `launches` launches of kernel over global work-items.
bool bestTime(const cl::CommandQueue& queue, cl::Kernel& kernel, std::uint64_t global, unsigned launches,
              double& seconds, std::string& error) {
    // Starting at infinity lets the first launch set the time; launches of 0 still run once, so a
    // successful return never leaves it infinite.
    seconds = std::numeric_limits<double>::infinity();
    for (unsigned i = 0; i < std::max(1u, launches); ++i) {
        cl::Event event;
        cl_int status = queue.enqueueNDRangeKernel(kernel, cl::NullRange, cl::NDRange(static_cast<std::size_t>(global)),
                                                   cl::NDRange(kLocalSize), nullptr, &event);
        // Waiting for the queue to finish makes the event's profiling start and end readable; this
        // needs a queue with profiling enabled.
        if (status == CL_SUCCESS) status = queue.finish();
        cl_ulong began = 0, ended = 0;
        if (status == CL_SUCCESS) status = event.getProfilingInfo(CL_PROFILING_COMMAND_START, &began);
        if (status == CL_SUCCESS) status = event.getProfilingInfo(CL_PROFILING_COMMAND_END, &ended);
        if (status != CL_SUCCESS) {
            error = failedCall("a page-read launch", status);
            return false;
        }
        // Profiling counters are in nanoseconds: a start of 1000 and an end of 2,501,000 give
        // 0.0025 seconds.
        seconds = std::min(seconds, static_cast<double>(ended - began) * 1e-9);
    }
    return true;
}

}  // namespace

bool measurePageReads(const cl::Context& context, const cl::Device& device, const cl::CommandQueue& queue,
                      const cl::Buffer& buffer, std::uint32_t pages, std::uint64_t workItems,
                      std::uint32_t readsPerItem, unsigned launches, PageReadRate& rate, std::string& error) {
    cl::Program program;
    if (!buildOwnKernels(context, device, program, error)) return false;
    // Rounds up to whole groups, so 100 work-items give 128; the sink holds one cl_uint for each
    // of them.
    const std::uint64_t global = (workItems + kLocalSize - 1) / kLocalSize * kLocalSize;
    cl_int status = CL_SUCCESS;
    cl::Buffer sink(context, CL_MEM_WRITE_ONLY, static_cast<std::size_t>(global) * sizeof(cl_uint), nullptr, &status);
    cl::Kernel kernel;
    if (status == CL_SUCCESS) kernel = opencl_host::createKernel(program, "PageReads", status);
    if (status == CL_SUCCESS && (status = kernel.setArg(0, buffer)) == CL_SUCCESS &&
        (status = kernel.setArg(1, cl_uint{pages})) == CL_SUCCESS &&
        (status = kernel.setArg(2, cl_uint{readsPerItem})) == CL_SUCCESS)
        status = kernel.setArg(3, sink);
    if (status != CL_SUCCESS) {
        error = failedCall("the page-read kernel's setup", status);
        return false;
    }
    double seconds = 0;
    if (!bestTime(queue, kernel, global, launches, seconds, error)) return false;
    // Every rounded-up work-item counts as reading readsPerItem pages, the spare ones included.
    rate.pages = global * readsPerItem;
    rate.seconds = seconds;
    return true;
}

bool measureSequentialCopy(const cl::Context& context, const cl::Device& device, const cl::CommandQueue& queue,
                           const cl::Buffer& buffer, std::uint32_t pages, unsigned launches, PageReadRate& rate,
                           std::string& error) {
    cl::Program program;
    if (!buildOwnKernels(context, device, program, error)) return false;
    // Each page is two 64-byte uint16 elements, which matches the copy buffer of global times 64
    // bytes.
    const std::uint64_t sixteenWords = std::uint64_t{pages} * 2;  // uint16 elements
    // Rounds down, unlike the read measurement: 100 pages give 200 elements and a global size of
    // 192.
    const std::uint64_t global = sixteenWords / kLocalSize * kLocalSize;
    cl_int status = CL_SUCCESS;
    cl::Buffer copy(context, CL_MEM_WRITE_ONLY, static_cast<std::size_t>(global) * 64, nullptr, &status);
    cl::Kernel kernel;
    if (status == CL_SUCCESS) kernel = opencl_host::createKernel(program, "CopyPages", status);
    if (status == CL_SUCCESS && (status = kernel.setArg(0, buffer)) == CL_SUCCESS) status = kernel.setArg(1, copy);
    if (status != CL_SUCCESS) {
        error = failedCall("the copy kernel's setup", status);
        return false;
    }
    double seconds = 0;
    if (!bestTime(queue, kernel, global, launches, seconds, error)) return false;
    // Halving turns the copied elements back into pages, so 192 elements count as 96 pages and
    // pages dropped by the rounding are not counted.
    rate.pages = global / 2;
    rate.seconds = seconds;
    return true;
}

}  // namespace kernelsweep
