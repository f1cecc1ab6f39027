// The queries kernelsweep adds to kernelcheck's calls: device limits, what a
// kernel needs per work-group, and launch profiling. Every answer is fixed,
// except that FAKE_OPENCL_MAX_ALLOC (bytes) lowers the largest allocation, so
// that a test can make a device too small for its range, and
// FAKE_OPENCL_NON_UNIFORM=1 gives the device non-uniform work-groups (launches
// whose global size is no multiple of the local size); scripted failures
// apply as to every call.

#include <cstdlib>
#include <string>

#include "test_equipment/fake_opencl/fake_objects.h"
#include "test_equipment/fake_opencl/info_copy.h"

using namespace fakecl;

namespace fakecl {

bool nonUniformWorkGroups() {
    const char* setting = std::getenv("FAKE_OPENCL_NON_UNIFORM");
    return setting != nullptr && std::string(setting) == "1";
}

cl_int deviceLimit(cl_device_info name, std::size_t valueSize, void* value, std::size_t* valueSizeRet) {
    const char* allocLimit = std::getenv("FAKE_OPENCL_MAX_ALLOC");
    const cl_ulong maxAlloc = allocLimit ? std::strtoull(allocLimit, nullptr, 10) : cl_ulong{1} << 30;
    const cl_ulong globalMem = cl_ulong{4} << 30;
    const size_t maxWorkGroup = 1024;
    const cl_uint computeUnits = 8;
    switch (name) {
        case CL_DEVICE_MAX_MEM_ALLOC_SIZE:
            return copyInfo(&maxAlloc, sizeof maxAlloc, valueSize, value, valueSizeRet);
        case CL_DEVICE_GLOBAL_MEM_SIZE:
            return copyInfo(&globalMem, sizeof globalMem, valueSize, value, valueSizeRet);
        case CL_DEVICE_MAX_WORK_GROUP_SIZE:
            return copyInfo(&maxWorkGroup, sizeof maxWorkGroup, valueSize, value, valueSizeRet);
        case CL_DEVICE_MAX_COMPUTE_UNITS:
            return copyInfo(&computeUnits, sizeof computeUnits, valueSize, value, valueSizeRet);
        case CL_DEVICE_LOCAL_MEM_SIZE:
            return copyInfo(&state().script.localMemBytes, sizeof(cl_ulong), valueSize, value, valueSizeRet);
        case CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE:
            return copyInfo(&state().script.constantBytes, sizeof(cl_ulong), valueSize, value, valueSizeRet);
        case kNonUniformWorkGroupSupport: {
            const cl_bool supported = nonUniformWorkGroups() ? CL_TRUE : CL_FALSE;
            return copyInfo(&supported, sizeof supported, valueSize, value, valueSizeRet);
        }
        default:
            return CL_INVALID_VALUE;
    }
}

}  // namespace fakecl

extern "C" {

cl_int clGetKernelWorkGroupInfo(cl_kernel kernel, cl_device_id device, cl_kernel_work_group_info param_name,
                                size_t param_value_size, void* param_value, size_t* param_value_size_ret) {
    CallRecord call("clGetKernelWorkGroupInfo");
    call.handleArg("kernel", kernel)
        .handleArg("device", device)
        .arg("param_name", std::to_string(param_name))
        .arg("param_value_size", sizeText(param_value_size));
    if (liveObject(kernel, Kind::Kernel) == nullptr) return call.done(CL_INVALID_KERNEL);
    if (liveObject(device, Kind::Device) == nullptr) return call.done(CL_INVALID_DEVICE);
    if (const cl_int scripted = call.scriptedStatus()) return call.done(scripted);
    const KernelFigures& figures = static_cast<_cl_kernel*>(liveObject(kernel, Kind::Kernel))->figures;
    const cl_ulong privateBytes = figures.privateBytes;
    const cl_ulong localBytes = figures.localBytes;
    const size_t preferredMultiple = 64;
    const size_t workGroupSize = figures.workGroupSize;
    const size_t compileWorkGroupSize[3] = {0, 0, 0};  // no reqd_work_group_size declared
    switch (param_name) {
        case CL_KERNEL_PRIVATE_MEM_SIZE:
            return call.done(
                copyInfo(&privateBytes, sizeof privateBytes, param_value_size, param_value, param_value_size_ret));
        case CL_KERNEL_LOCAL_MEM_SIZE:
            return call.done(
                copyInfo(&localBytes, sizeof localBytes, param_value_size, param_value, param_value_size_ret));
        case CL_KERNEL_PREFERRED_WORK_GROUP_SIZE_MULTIPLE:
            return call.done(copyInfo(&preferredMultiple, sizeof preferredMultiple, param_value_size, param_value,
                                      param_value_size_ret));
        case CL_KERNEL_WORK_GROUP_SIZE:
            return call.done(
                copyInfo(&workGroupSize, sizeof workGroupSize, param_value_size, param_value, param_value_size_ret));
        case CL_KERNEL_COMPILE_WORK_GROUP_SIZE:
            return call.done(copyInfo(compileWorkGroupSize, sizeof compileWorkGroupSize, param_value_size, param_value,
                                      param_value_size_ret));
        default:
            return call.done(CL_INVALID_VALUE);
    }
}

cl_int clGetKernelArgInfo(cl_kernel kernel, cl_uint arg_index, cl_kernel_arg_info param_name, size_t param_value_size,
                          void* param_value, size_t* param_value_size_ret) {
    CallRecord call("clGetKernelArgInfo");
    call.handleArg("kernel", kernel)
        .arg("arg_index", std::to_string(arg_index))
        .arg("param_name", std::to_string(param_name))
        .arg("param_value_size", sizeText(param_value_size));
    auto* object = static_cast<_cl_kernel*>(liveObject(kernel, Kind::Kernel));
    if (object == nullptr) return call.done(CL_INVALID_KERNEL);
    if (arg_index >= kKernelArgumentCount) return call.done(CL_INVALID_ARG_INDEX);
    if (const cl_int scripted = call.scriptedStatus()) return call.done(scripted);
    const auto* program = static_cast<_cl_program*>(liveObject(object->program, Kind::Program));
    if (state().script.argInfoNeedsOption && (program == nullptr || !program->argInfo))
        return call.done(CL_KERNEL_ARG_INFO_NOT_AVAILABLE);
    // The types and names of kernelcheck's kernels.
    if (param_name == CL_KERNEL_ARG_TYPE_NAME || param_name == CL_KERNEL_ARG_NAME) {
        static const char* const types[kKernelArgumentCount] = {"uint*", "uint*", "uint", "uint", "uint"};
        static const char* const names[kKernelArgumentCount] = {"cache", "result", "itemCount", "itemsToDerive",
                                                                "startIndex"};
        const std::string text = param_name == CL_KERNEL_ARG_TYPE_NAME ? types[arg_index] : names[arg_index];
        return call.done(copyInfo(text.c_str(), text.size() + 1, param_value_size, param_value, param_value_size_ret));
    }
    if (param_name != CL_KERNEL_ARG_ADDRESS_QUALIFIER) return call.done(CL_INVALID_VALUE);
    const cl_kernel_arg_address_qualifier qualifier = arg_index == 0   ? object->figures.cacheQualifier
                                                      : arg_index == 1 ? CL_KERNEL_ARG_ADDRESS_GLOBAL
                                                                       : CL_KERNEL_ARG_ADDRESS_PRIVATE;
    return call.done(copyInfo(&qualifier, sizeof qualifier, param_value_size, param_value, param_value_size_ret));
}

// A kernel of the fake program takes the five arguments of kernelcheck's kernels.
cl_int clGetKernelInfo(cl_kernel kernel, cl_kernel_info param_name, size_t param_value_size, void* param_value,
                       size_t* param_value_size_ret) {
    CallRecord call("clGetKernelInfo");
    call.handleArg("kernel", kernel)
        .arg("param_name", std::to_string(param_name))
        .arg("param_value_size", sizeText(param_value_size));
    if (liveObject(kernel, Kind::Kernel) == nullptr) return call.done(CL_INVALID_KERNEL);
    if (const cl_int scripted = call.scriptedStatus()) return call.done(scripted);
    if (param_name != CL_KERNEL_NUM_ARGS) return call.done(CL_INVALID_VALUE);
    const cl_uint count = kKernelArgumentCount;
    return call.done(copyInfo(&count, sizeof count, param_value_size, param_value, param_value_size_ret));
}

// No event objects exist in this layer.
cl_int clGetEventProfilingInfo(cl_event event, cl_profiling_info param_name, size_t param_value_size, void* param_value,
                               size_t* param_value_size_ret) {
    CallRecord call("clGetEventProfilingInfo");
    call.handleArg("event", event).arg("param_name", std::to_string(param_name));
    (void)param_value_size;
    (void)param_value;
    (void)param_value_size_ret;
    return call.done(CL_INVALID_EVENT);
}

}  // extern "C"
