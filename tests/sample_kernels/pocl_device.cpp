#include "pocl_device.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace pocl {
namespace {

std::string platformName(cl_platform_id platform) {
    std::size_t size = 0;
    if (clGetPlatformInfo(platform, CL_PLATFORM_NAME, 0, nullptr, &size) != CL_SUCCESS) return {};
    std::string name(size, '\0');
    clGetPlatformInfo(platform, CL_PLATFORM_NAME, size, name.data(), nullptr);
    return name.c_str();
}

std::string failed(const char* step, cl_int status) {
    std::ostringstream text;
    text << step << " failed with status " << status;
    return text.str();
}

}  // namespace

Session openSession(std::string& error) {
    Session session;
    cl_uint count = 0;
    if (clGetPlatformIDs(0, nullptr, &count) != CL_SUCCESS || count == 0) {
        error = "no OpenCL platform";
        return session;
    }
    std::vector<cl_platform_id> platforms(count);
    clGetPlatformIDs(count, platforms.data(), nullptr);

    cl_platform_id pocl = nullptr;
    for (cl_platform_id platform : platforms) {
        if (platformName(platform) == "Portable Computing Language") pocl = platform;
    }
    if (!pocl) {
        error = "the PoCL platform is not installed";
        return session;
    }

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

    built.status = clBuildProgram(built.program.get(), 1, &session.device, options, nullptr, nullptr);
    std::size_t logSize = 0;
    clGetProgramBuildInfo(built.program.get(), session.device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &logSize);
    built.log.assign(logSize, '\0');
    clGetProgramBuildInfo(built.program.get(), session.device, CL_PROGRAM_BUILD_LOG, logSize, built.log.data(),
                          nullptr);
    built.log = built.log.c_str();
    return built;
}

std::string readFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace pocl
