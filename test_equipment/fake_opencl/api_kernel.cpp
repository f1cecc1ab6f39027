// Kernels: created by name from a built program, given five arguments, and
// launched; a launch writes the kernel's scripted pattern into the buffer
// bound to its argument 1.

#include <csignal>
#include <cstring>
#include <string>

#include "test_equipment/fake_opencl/fake_objects.h"

using namespace fakecl;

namespace {

// A memory object's name when the bytes hold a handle of ours, else the value
// as an unsigned integer of that size (up to 8 bytes).
std::string argumentValueText(std::size_t size, const void* value) {
    if (value == nullptr) return "null";
    if (size == sizeof(cl_mem)) {
        cl_mem handle = nullptr;
        std::memcpy(&handle, value, sizeof handle);
        const std::string name = handleName(handle);
        if (name != "unknown" && name != "null") return name;
    }
    if (size > sizeof(std::uint64_t)) return "<" + std::to_string(size) + " bytes>";
    std::uint64_t number = 0;
    std::memcpy(&number, value, size);  // little-endian host
    return std::to_string(number);
}

std::string sizesText(cl_uint dimensions, const size_t* sizes) {
    if (sizes == nullptr) return "null";
    std::string text;
    for (cl_uint i = 0; i < dimensions; ++i)
        text += (i > 0 ? "," : "") + std::to_string(sizes[i]);
    return text;
}

void applyEffect(const _cl_kernel& kernel) {
    if (kernel.effect.kind == LaunchEffect::Kind::Crash) {
        // The default action, whatever a sanitizer installed: the process ends by the signal.
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
    }
    const auto bound = kernel.args.find(1);
    if (bound == kernel.args.end() || bound->second.size() != sizeof(cl_mem)) return;
    cl_mem handle = nullptr;
    std::memcpy(&handle, bound->second.data(), sizeof handle);
    auto* buffer = static_cast<_cl_mem*>(liveObject(handle, Kind::Buffer));
    if (buffer == nullptr || kernel.effect.kind == LaunchEffect::Kind::Nothing) return;
    const std::size_t words = buffer->bytes.size() / sizeof(std::uint32_t);
    for (std::size_t w = 0; w < words; ++w) {
        const std::uint32_t value = kernel.effect.kind == LaunchEffect::Kind::Fill
                                        ? kernel.effect.value
                                        : kernel.effect.value + static_cast<std::uint32_t>(w);
        std::memcpy(buffer->bytes.data() + w * sizeof value, &value, sizeof value);
    }
}

}  // namespace

extern "C" {

cl_kernel clCreateKernel(cl_program program, const char* kernel_name, cl_int* errcode_ret) {
    CallRecord call("clCreateKernel");
    call.handleArg("program", program).arg("kernel_name", kernel_name == nullptr ? "null" : kernel_name);
    auto* object = static_cast<_cl_program*>(liveObject(program, Kind::Program));
    cl_int status = CL_SUCCESS;
    const ScriptedKernel* scripted = nullptr;
    if (object == nullptr) {
        status = CL_INVALID_PROGRAM;
    } else if (!object->built) {
        status = CL_INVALID_PROGRAM_EXECUTABLE;
    } else if (kernel_name == nullptr) {
        status = CL_INVALID_VALUE;
    } else {
        for (const ScriptedKernel& candidate : state().script.kernels) {
            if (candidate.name == kernel_name) scripted = &candidate;
        }
        status = scripted == nullptr ? CL_INVALID_KERNEL_NAME : call.scriptedStatus();
    }
    cl_kernel kernel = nullptr;
    if (status == CL_SUCCESS) {
        kernel = makeObject<_cl_kernel>(Kind::Kernel);
        kernel->program = program;
        kernel->kernelName = scripted->name;
        kernel->effect = scripted->effect;
        kernel->figures = scripted->figures;
        noteCreated(kernel);
        call.arg("created", kernel->name);
    }
    if (errcode_ret != nullptr) *errcode_ret = status;
    call.done(status);
    return kernel;
}

cl_int clSetKernelArg(cl_kernel kernel, cl_uint arg_index, size_t arg_size, const void* arg_value) {
    CallRecord call("clSetKernelArg");
    call.handleArg("kernel", kernel)
        .arg("arg_index", std::to_string(arg_index))
        .arg("arg_size", sizeText(arg_size))
        .arg("arg_value", argumentValueText(arg_size, arg_value));
    auto* object = static_cast<_cl_kernel*>(liveObject(kernel, Kind::Kernel));
    if (object == nullptr) return call.done(CL_INVALID_KERNEL);
    if (arg_index >= kKernelArgumentCount) return call.done(CL_INVALID_ARG_INDEX);
    // A buffer argument (the first two) may be set to no buffer; a number needs its value.
    const bool noBuffer = arg_value == nullptr && arg_index < 2 && arg_size == sizeof(cl_mem);
    if ((arg_value == nullptr && !noBuffer) || arg_size == 0) return call.done(CL_INVALID_ARG_VALUE);
    if (const cl_int scripted = call.scriptedStatus()) return call.done(scripted);
    if (noBuffer) {
        object->args[arg_index].assign(arg_size, 0);
        return call.done(CL_SUCCESS);
    }
    const auto* bytes = static_cast<const std::uint8_t*>(arg_value);
    object->args[arg_index].assign(bytes, bytes + arg_size);
    return call.done(CL_SUCCESS);
}

cl_int clEnqueueNDRangeKernel(cl_command_queue command_queue, cl_kernel kernel, cl_uint work_dim,
                              const size_t* global_work_offset, const size_t* global_work_size,
                              const size_t* local_work_size, cl_uint num_events_in_wait_list,
                              const cl_event* event_wait_list, cl_event* event) {
    CallRecord call("clEnqueueNDRangeKernel");
    call.handleArg("command_queue", command_queue)
        .handleArg("kernel", kernel)
        .arg("work_dim", std::to_string(work_dim))
        .arg("global_work_offset", sizesText(work_dim, global_work_offset))
        .arg("global_work_size", sizesText(work_dim, global_work_size))
        .arg("local_work_size", sizesText(work_dim, local_work_size))
        .arg("num_events_in_wait_list", std::to_string(num_events_in_wait_list))
        .arg("event_wait_list", pointerText(event_wait_list))
        .arg("event", pointerText(event));
    // The layer hands out no event objects: a caller that asks for one gets
    // none, and its profiling queries are refused.
    if (event != nullptr) *event = nullptr;
    if (liveObject(command_queue, Kind::Queue) == nullptr) return call.done(CL_INVALID_COMMAND_QUEUE);
    auto* object = static_cast<_cl_kernel*>(liveObject(kernel, Kind::Kernel));
    if (object == nullptr) return call.done(CL_INVALID_KERNEL);
    if (work_dim < 1 || work_dim > 3) return call.done(CL_INVALID_WORK_DIMENSION);
    if (global_work_size == nullptr) return call.done(CL_INVALID_GLOBAL_WORK_SIZE);
    if (object->args.size() != kKernelArgumentCount) return call.done(CL_INVALID_KERNEL_ARGS);
    for (cl_uint d = 0; local_work_size != nullptr && d < work_dim; ++d) {
        if (local_work_size[d] == 0 || (global_work_size[d] % local_work_size[d] != 0 && !nonUniformWorkGroups())) {
            return call.done(CL_INVALID_WORK_GROUP_SIZE);
        }
    }
    if (const cl_int scripted = call.scriptedStatus()) return call.done(scripted);
    applyEffect(*object);
    return call.done(CL_SUCCESS);
}

cl_int clRetainKernel(cl_kernel kernel) {
    return retainObject("clRetainKernel", kernel, Kind::Kernel, CL_INVALID_KERNEL);
}

cl_int clReleaseKernel(cl_kernel kernel) {
    return releaseObject("clReleaseKernel", kernel, Kind::Kernel, CL_INVALID_KERNEL);
}

}  // extern "C"
