// Contexts, command queues and the wait for a queue.

#include <chrono>
#include <string>
#include <thread>

#include "test_equipment/fake_opencl/fake_objects.h"

using namespace fakecl;

extern "C" {

cl_context clCreateContext(const cl_context_properties* properties, cl_uint num_devices, const cl_device_id* devices,
                           void(CL_CALLBACK* pfn_notify)(const char*, const void*, size_t, void*), void* user_data,
                           cl_int* errcode_ret) {
    CallRecord call("clCreateContext");
    call.arg("properties", pointerText(properties)).arg("num_devices", std::to_string(num_devices));
    std::string deviceList;
    bool devicesValid = devices != nullptr && num_devices > 0;
    for (cl_uint i = 0; devices != nullptr && i < num_devices; ++i) {
        if (i > 0) deviceList += ",";
        deviceList += handleName(devices[i]);
        if (liveObject(devices[i], Kind::Device) == nullptr) {
            devicesValid = false;
            call.markBadHandle();
        }
    }
    call.arg("devices", devices == nullptr ? "null" : deviceList)
        .arg("pfn_notify", pfn_notify == nullptr ? "null" : "given")
        .arg("user_data", pointerText(user_data));

    cl_int status = devicesValid ? call.scriptedStatus() : CL_INVALID_DEVICE;
    if (properties != nullptr && status == CL_SUCCESS) status = CL_INVALID_PROPERTY;
    cl_context context = nullptr;
    if (status == CL_SUCCESS) {
        context = makeObject<_cl_context>(Kind::Context);
        context->devices.assign(devices, devices + num_devices);
        noteCreated(context);
        call.arg("created", context->name);
    }
    if (errcode_ret != nullptr) *errcode_ret = status;
    call.done(status);
    return context;
}

cl_command_queue clCreateCommandQueue(cl_context context, cl_device_id device, cl_command_queue_properties properties,
                                      cl_int* errcode_ret) {
    CallRecord call("clCreateCommandQueue");
    call.handleArg("context", context).handleArg("device", device).arg("properties", std::to_string(properties));
    auto* contextObject = static_cast<_cl_context*>(liveObject(context, Kind::Context));
    auto* deviceObject = static_cast<_cl_device_id*>(liveObject(device, Kind::Device));
    cl_int status = CL_SUCCESS;
    if (contextObject == nullptr) {
        status = CL_INVALID_CONTEXT;
    } else if (deviceObject == nullptr) {
        status = CL_INVALID_DEVICE;
    } else {
        bool inContext = false;
        for (cl_device_id member : contextObject->devices)
            inContext = inContext || member == device;
        status = inContext ? call.scriptedStatus() : CL_INVALID_DEVICE;
    }
    cl_command_queue queue = nullptr;
    if (status == CL_SUCCESS) {
        queue = makeObject<_cl_command_queue>(Kind::Queue);
        queue->context = context;
        queue->device = device;
        noteCreated(queue);
        call.arg("created", queue->name);
    }
    if (errcode_ret != nullptr) *errcode_ret = status;
    call.done(status);
    return queue;
}

cl_int clRetainContext(cl_context context) {
    return retainObject("clRetainContext", context, Kind::Context, CL_INVALID_CONTEXT);
}

cl_int clReleaseContext(cl_context context) {
    return releaseObject("clReleaseContext", context, Kind::Context, CL_INVALID_CONTEXT);
}

cl_int clRetainCommandQueue(cl_command_queue queue) {
    return retainObject("clRetainCommandQueue", queue, Kind::Queue, CL_INVALID_COMMAND_QUEUE);
}

cl_int clReleaseCommandQueue(cl_command_queue queue) {
    return releaseObject("clReleaseCommandQueue", queue, Kind::Queue, CL_INVALID_COMMAND_QUEUE);
}

cl_int clFinish(cl_command_queue queue) {
    CallRecord call("clFinish");
    call.handleArg("command_queue", queue);
    if (liveObject(queue, Kind::Queue) == nullptr) return call.done(CL_INVALID_COMMAND_QUEUE);
    if (const unsigned wait = state().script.finishMilliseconds)
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    return call.done(call.scriptedStatus());
}

// The tool asks for no events, so there are none to retain or release; the
// bindings still refer to these calls.
cl_int clRetainEvent(cl_event event) {
    CallRecord call("clRetainEvent");
    call.handleArg("object", event);
    return call.done(CL_INVALID_EVENT);
}

cl_int clReleaseEvent(cl_event event) {
    CallRecord call("clReleaseEvent");
    call.handleArg("object", event);
    return call.done(CL_INVALID_EVENT);
}

}  // extern "C"
