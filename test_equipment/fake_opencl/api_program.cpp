// Programs: created from source, built (or failed) as the script says.

#include <string>

#include "test_equipment/fake_opencl/fake_objects.h"
#include "test_equipment/fake_opencl/info_copy.h"

using namespace fakecl;

extern "C" {

cl_program clCreateProgramWithSource(cl_context context, cl_uint count, const char** strings, const size_t* lengths,
                                     cl_int* errcode_ret) {
    CallRecord call("clCreateProgramWithSource");
    call.handleArg("context", context).arg("count", std::to_string(count));
    cl_int status = liveObject(context, Kind::Context) == nullptr ? CL_INVALID_CONTEXT : CL_SUCCESS;
    if (status == CL_SUCCESS && (count == 0 || strings == nullptr)) status = CL_INVALID_VALUE;
    std::string text;
    for (cl_uint i = 0; status == CL_SUCCESS && i < count; ++i) {
        const std::string index = std::to_string(i);
        call.arg(("strings[" + index + "]").c_str(), pointerText(strings[i]))
            .arg(("lengths[" + index + "]").c_str(), lengths == nullptr ? "null" : sizeText(lengths[i]));
        if (strings[i] == nullptr) {
            status = CL_INVALID_VALUE;
        } else if (lengths == nullptr || lengths[i] == 0) {
            text.append(strings[i]);  // NUL-terminated
        } else {
            text.append(strings[i], lengths[i]);
        }
    }
    if (status == CL_SUCCESS) status = call.scriptedStatus();
    cl_program program = nullptr;
    if (status == CL_SUCCESS) {
        program = makeObject<_cl_program>(Kind::Program);
        program->context = context;
        program->source = text;
        noteCreated(program);
        call.arg("text", text).arg("created", program->name);
    }
    if (errcode_ret != nullptr) *errcode_ret = status;
    call.done(status);
    return program;
}

cl_int clBuildProgram(cl_program program, cl_uint num_devices, const cl_device_id* device_list, const char* options,
                      void(CL_CALLBACK* pfn_notify)(cl_program, void*), void* user_data) {
    CallRecord call("clBuildProgram");
    call.handleArg("program", program).arg("num_devices", std::to_string(num_devices));
    std::string deviceList;
    bool devicesValid = true;
    for (cl_uint i = 0; device_list != nullptr && i < num_devices; ++i) {
        if (i > 0) deviceList += ",";
        deviceList += handleName(device_list[i]);
        if (liveObject(device_list[i], Kind::Device) == nullptr) {
            devicesValid = false;
            call.markBadHandle();
        }
    }
    call.arg("device_list", device_list == nullptr ? "null" : deviceList)
        .arg("options", options == nullptr ? "null" : options)
        .arg("pfn_notify", pfn_notify == nullptr ? "null" : "given")
        .arg("user_data", pointerText(user_data));
    auto* object = static_cast<_cl_program*>(liveObject(program, Kind::Program));
    if (object == nullptr) return call.done(CL_INVALID_PROGRAM);
    if ((device_list == nullptr) != (num_devices == 0)) return call.done(CL_INVALID_VALUE);
    if (!devicesValid) return call.done(CL_INVALID_DEVICE);
    const cl_int status = call.scriptedStatus();
    object->built = status == CL_SUCCESS;
    object->argInfo = options != nullptr && std::string(options).find("-cl-kernel-arg-info") != std::string::npos;
    return call.done(status);
}

cl_int clGetProgramBuildInfo(cl_program program, cl_device_id device, cl_program_build_info param_name,
                             size_t param_value_size, void* param_value, size_t* param_value_size_ret) {
    CallRecord call("clGetProgramBuildInfo");
    call.handleArg("program", program)
        .handleArg("device", device)
        .arg("param_name", std::to_string(param_name))
        .arg("param_value_size", sizeText(param_value_size))
        .arg("param_value", pointerText(param_value));
    auto* object = static_cast<_cl_program*>(liveObject(program, Kind::Program));
    if (object == nullptr) return call.done(CL_INVALID_PROGRAM);
    if (liveObject(device, Kind::Device) == nullptr) return call.done(CL_INVALID_DEVICE);
    if (const cl_int scripted = call.scriptedStatus()) return call.done(scripted);
    if (param_name == CL_PROGRAM_BUILD_LOG) {
        const std::string& log = state().script.buildLog;
        return call.done(copyInfo(log.c_str(), log.size() + 1, param_value_size, param_value, param_value_size_ret));
    }
    if (param_name == CL_PROGRAM_BUILD_STATUS) {
        const cl_build_status status = object->built ? CL_BUILD_SUCCESS : CL_BUILD_ERROR;
        return call.done(copyInfo(&status, sizeof status, param_value_size, param_value, param_value_size_ret));
    }
    return call.done(CL_INVALID_VALUE);
}

cl_int clGetProgramInfo(cl_program program, cl_program_info param_name, size_t param_value_size, void* param_value,
                        size_t* param_value_size_ret) {
    CallRecord call("clGetProgramInfo");
    call.handleArg("program", program)
        .arg("param_name", std::to_string(param_name))
        .arg("param_value_size", sizeText(param_value_size))
        .arg("param_value", pointerText(param_value));
    auto* object = static_cast<_cl_program*>(liveObject(program, Kind::Program));
    if (object == nullptr) return call.done(CL_INVALID_PROGRAM);
    if (const cl_int scripted = call.scriptedStatus()) return call.done(scripted);
    if (param_name == CL_PROGRAM_KERNEL_NAMES) {
        if (!object->built) return call.done(CL_INVALID_PROGRAM_EXECUTABLE);
        // The scripted kernels are the program's, separated by ';' as OpenCL lists them.
        std::string names;
        for (const ScriptedKernel& kernel : state().script.kernels)
            names += (names.empty() ? "" : ";") + kernel.name;
        return call.done(
            copyInfo(names.c_str(), names.size() + 1, param_value_size, param_value, param_value_size_ret));
    }
    return call.done(CL_INVALID_VALUE);
}

cl_int clRetainProgram(cl_program program) {
    return retainObject("clRetainProgram", program, Kind::Program, CL_INVALID_PROGRAM);
}

cl_int clReleaseProgram(cl_program program) {
    return releaseObject("clReleaseProgram", program, Kind::Program, CL_INVALID_PROGRAM);
}

}  // extern "C"
