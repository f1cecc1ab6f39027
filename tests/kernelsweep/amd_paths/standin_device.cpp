/*
 * Builds an OpenCL source on the first GPU of the first platform and runs one kernel once. It
 * returns whether the build succeeded, the build log when it did not, and the output buffer read
 * back after the launch. The steps go in a fixed order: find a device, make a context and a queue,
 * build, create the kernel and buffers, prefill the output, set the two arguments, launch, then
 * read back.
 */
#include "standin_device.h"

#include "opencl_host/bindings.h"
#include "opencl_host/build_options.h"
#include "opencl_host/program_build.h"

namespace amd_paths_test {

KernelRun runKernel(const std::string& source, const char* name, const std::vector<std::uint32_t>& in,
                    std::size_t outWords, std::size_t globalSize, std::size_t localSize) {
    KernelRun run;
    std::vector<cl::Platform> platforms;
    cl::Platform::get(&platforms);
    std::vector<cl::Device> devices;
    // With no platform or no GPU, built stays false and out stays empty, just as after a failed
    // build, so only the log tells the two cases apart.
    if (platforms.empty() || platforms[0].getDevices(CL_DEVICE_TYPE_GPU, &devices) != CL_SUCCESS || devices.empty()) {
        run.log = "no stand-in GPU";
        return run;
    }
    const cl::Device& device = devices[0];
    cl_int status = CL_SUCCESS;
    cl::Context context(device, nullptr, nullptr, nullptr, &status);
    cl::CommandQueue queue(context, device, 0, &status);
    cl::Program::Sources sources{{source.data(), source.size()}};
    cl::Program program(context, sources, &status);
    if (opencl_host::buildForDevice(program, device, opencl_host::kDefaultBuildOptions) != CL_SUCCESS) {
        cl_int logStatus = CL_SUCCESS;
        run.log = opencl_host::buildLog(program, device, logStatus);
        return run;
    }
    run.built = true;
    cl::Kernel kernel = opencl_host::createKernel(program, name, status);
    // An empty input still gets a one-word buffer because OpenCL refuses zero-size buffers; for
    // example in={} becomes input={0}, and the kernel's in argument is always valid.
    std::vector<std::uint32_t> input = in.empty() ? std::vector<std::uint32_t>{0} : in;
    cl::Buffer inBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, input.size() * 4, input.data(), &status);
    cl::Buffer outBuffer(context, CL_MEM_READ_WRITE, outWords * 4, nullptr, &status);
    // The out buffer is filled with 0xdeadbeef and written to the device before the launch, so any
    // word the kernel never writes reads back as that value.
    run.out.assign(outWords, 0xdeadbeefu);
    queue.enqueueWriteBuffer(outBuffer, CL_TRUE, 0, outWords * 4, run.out.data());
    kernel.setArg(0, inBuffer);
    kernel.setArg(1, outBuffer);
    queue.enqueueNDRangeKernel(kernel, cl::NullRange, cl::NDRange(globalSize),
                               localSize ? cl::NDRange(localSize) : cl::NullRange);
    queue.enqueueReadBuffer(outBuffer, CL_TRUE, 0, outWords * 4, run.out.data());
    return run;
}

}  // namespace amd_paths_test
