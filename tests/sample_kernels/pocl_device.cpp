#include "pocl_device.h"

#include <sstream>
#include <vector>

#include "opencl_host/bindings.h"
#include "opencl_host/platform_choice.h"
#include "opencl_host/program_build.h"
#include "opencl_host/source_file.h"

namespace pocl {
namespace {

std::string failed(const char* step, cl_int status) {
    std::ostringstream text;
    text << step << " failed with status " << status;
    return text.str();
}

}  // namespace

Session openSession(std::string& error) {
    Session session;
    std::vector<cl::Platform> platforms;
    if (cl::Platform::get(&platforms) != CL_SUCCESS || platforms.empty()) {
        error = "no OpenCL platform";
        return session;
    }
    const opencl_host::PlatformMatch match = opencl_host::findPlatform(platforms, "Portable Computing Language");
    if (!match.found) {
        error = "the PoCL platform is not installed";
        return session;
    }
    cl_platform_id pocl = platforms[match.index]();

    cl_int status = clGetDeviceIDs(pocl, CL_DEVICE_TYPE_ALL, 1, &session.device, nullptr);
    if (status != CL_SUCCESS) {
        error = failed("clGetDeviceIDs", status);
        return session;
    }
    session.context.reset(clCreateContext(nullptr, 1, &session.device, nullptr, nullptr, &status));
    if (!session.context) {
        error = failed("clCreateContext", status);
        return session;
    }
    session.queue.reset(clCreateCommandQueue(session.context.get(), session.device, 0, &status));
    if (!session.queue) error = failed("clCreateCommandQueue", status);
    return session;
}

BuiltProgram buildProgram(const Session& session, const std::string& source, const char* options) {
    BuiltProgram built;
    const char* text = source.data();
    const std::size_t length = source.size();
    built.program.reset(clCreateProgramWithSource(session.context.get(), 1, &text, &length, &built.status));
    if (!built.program) return built;

    // Borrowed by the wrappers, which retain what they hold and release it again.
    const cl::Program program(built.program.get(), true);
    const cl::Device device(session.device, true);
    built.status = opencl_host::buildForDevice(program, device, options);
    cl_int logStatus = CL_SUCCESS;
    built.log = opencl_host::buildLog(program, device, logStatus).c_str();
    return built;
}

std::string readFile(const char* path) {
    std::string text;
    std::string reason;
    opencl_host::readSourceFile(path, text, reason);
    return text;
}

}  // namespace pocl
