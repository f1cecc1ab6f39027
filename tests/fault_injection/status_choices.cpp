#include "status_choices.h"

#include <CL/cl_ext.h>

#include <map>

namespace faults {

namespace {

#define CHOICE(code) \
    StatusChoice {   \
        code, #code  \
    }

const std::map<std::string, std::vector<StatusChoice>>& functionStatuses() {
    static const std::map<std::string, std::vector<StatusChoice>> table = {
        {"clGetPlatformIDs", {CHOICE(CL_INVALID_VALUE), CHOICE(CL_PLATFORM_NOT_FOUND_KHR)}},
        {"clGetPlatformInfo", {CHOICE(CL_INVALID_PLATFORM), CHOICE(CL_INVALID_VALUE)}},
        {"clGetDeviceIDs", {CHOICE(CL_DEVICE_NOT_FOUND), CHOICE(CL_INVALID_DEVICE_TYPE)}},
        {"clGetDeviceInfo", {CHOICE(CL_INVALID_DEVICE), CHOICE(CL_INVALID_VALUE)}},
        {"clCreateContext", {CHOICE(CL_DEVICE_NOT_AVAILABLE), CHOICE(CL_OUT_OF_RESOURCES)}},
        {"clCreateCommandQueue", {CHOICE(CL_INVALID_QUEUE_PROPERTIES), CHOICE(CL_OUT_OF_RESOURCES)}},
        {"clCreateProgramWithSource", {CHOICE(CL_INVALID_VALUE), CHOICE(CL_INVALID_CONTEXT)}},
        {"clBuildProgram",
         {CHOICE(CL_BUILD_PROGRAM_FAILURE), CHOICE(CL_INVALID_BUILD_OPTIONS), CHOICE(CL_COMPILER_NOT_AVAILABLE)}},
        {"clGetProgramBuildInfo", {CHOICE(CL_INVALID_VALUE), CHOICE(CL_INVALID_DEVICE)}},
        {"clCreateKernel", {CHOICE(CL_INVALID_KERNEL_NAME), CHOICE(CL_INVALID_PROGRAM_EXECUTABLE)}},
        {"clCreateBuffer", {CHOICE(CL_MEM_OBJECT_ALLOCATION_FAILURE), CHOICE(CL_INVALID_BUFFER_SIZE)}},
        {"clEnqueueWriteBuffer", {CHOICE(CL_MEM_OBJECT_ALLOCATION_FAILURE), CHOICE(CL_OUT_OF_RESOURCES)}},
        {"clSetKernelArg", {CHOICE(CL_INVALID_ARG_SIZE), CHOICE(CL_INVALID_ARG_VALUE)}},
        {"clEnqueueNDRangeKernel", {CHOICE(CL_INVALID_WORK_GROUP_SIZE), CHOICE(CL_OUT_OF_RESOURCES)}},
        {"clFinish", {CHOICE(CL_OUT_OF_RESOURCES), CHOICE(CL_INVALID_COMMAND_QUEUE)}},
        {"clEnqueueReadBuffer", {CHOICE(CL_OUT_OF_RESOURCES), CHOICE(CL_INVALID_MEM_OBJECT)}},
        {"clRetainDevice", {CHOICE(CL_INVALID_DEVICE)}},
        {"clReleaseDevice", {CHOICE(CL_INVALID_DEVICE)}},
        {"clRetainContext", {CHOICE(CL_INVALID_CONTEXT)}},
        {"clReleaseContext", {CHOICE(CL_INVALID_CONTEXT)}},
        {"clRetainCommandQueue", {CHOICE(CL_INVALID_COMMAND_QUEUE)}},
        {"clReleaseCommandQueue", {CHOICE(CL_INVALID_COMMAND_QUEUE)}},
        {"clRetainProgram", {CHOICE(CL_INVALID_PROGRAM)}},
        {"clReleaseProgram", {CHOICE(CL_INVALID_PROGRAM)}},
        {"clRetainKernel", {CHOICE(CL_INVALID_KERNEL)}},
        {"clReleaseKernel", {CHOICE(CL_INVALID_KERNEL)}},
        {"clRetainMemObject", {CHOICE(CL_INVALID_MEM_OBJECT)}},
        {"clReleaseMemObject", {CHOICE(CL_INVALID_MEM_OBJECT)}},
    };
    return table;
}

}  // namespace

std::vector<StatusChoice> statusesFor(const std::string& function) {
    const auto found = functionStatuses().find(function);
    if (found == functionStatuses().end()) return {};
    std::vector<StatusChoice> statuses = {CHOICE(CL_OUT_OF_HOST_MEMORY)};
    statuses.insert(statuses.end(), found->second.begin(), found->second.end());
    return statuses;
}

StatusChoice invalidObjectStatus(const std::string& kind) {
    static const std::map<std::string, StatusChoice> table = {
        {"context", CHOICE(CL_INVALID_CONTEXT)},   {"queue", CHOICE(CL_INVALID_COMMAND_QUEUE)},
        {"program", CHOICE(CL_INVALID_PROGRAM)},   {"kernel", CHOICE(CL_INVALID_KERNEL)},
        {"buffer", CHOICE(CL_INVALID_MEM_OBJECT)}, {"device", CHOICE(CL_INVALID_DEVICE)},
    };
    const auto found = table.find(kind);
    return found == table.end() ? StatusChoice{CL_SUCCESS, "CL_SUCCESS"} : found->second;
}

}  // namespace faults
