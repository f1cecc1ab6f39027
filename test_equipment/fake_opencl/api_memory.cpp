// Buffers with real storage, so that what the program writes can be read back
// and what a launch writes reaches the program's read.

#include <cstring>
#include <string>

#include "test_equipment/fake_opencl/fake_objects.h"

using namespace fakecl;

namespace {

std::string flagsText(cl_mem_flags flags) {
    if (flags == CL_MEM_READ_WRITE) return "CL_MEM_READ_WRITE";
    if (flags == CL_MEM_READ_ONLY) return "CL_MEM_READ_ONLY";
    if (flags == CL_MEM_WRITE_ONLY) return "CL_MEM_WRITE_ONLY";
    return std::to_string(flags);
}

std::string blockingText(cl_bool blocking) {
    if (blocking == CL_TRUE) return "CL_TRUE";
    if (blocking == CL_FALSE) return "CL_FALSE";
    return std::to_string(blocking);
}

enum class Direction { Write, Read };

cl_int transfer(Direction direction, cl_command_queue queue, cl_mem buffer, cl_bool blocking, size_t offset,
                size_t size, void* hostPointer, cl_uint numEvents, const cl_event* waitList, cl_event* event) {
    CallRecord call(direction == Direction::Write ? "clEnqueueWriteBuffer" : "clEnqueueReadBuffer");
    call.handleArg("command_queue", queue)
        .handleArg("buffer", buffer)
        .arg(direction == Direction::Write ? "blocking_write" : "blocking_read", blockingText(blocking))
        .arg("offset", sizeText(offset))
        .arg("size", sizeText(size))
        .arg("ptr", pointerText(hostPointer))
        .arg("num_events_in_wait_list", std::to_string(numEvents))
        .arg("event_wait_list", pointerText(waitList))
        .arg("event", pointerText(event));
    if (liveObject(queue, Kind::Queue) == nullptr) return call.done(CL_INVALID_COMMAND_QUEUE);
    auto* object = static_cast<_cl_mem*>(liveObject(buffer, Kind::Buffer));
    if (object == nullptr) return call.done(CL_INVALID_MEM_OBJECT);
    if (hostPointer == nullptr || size == 0 || offset > object->bytes.size() || size > object->bytes.size() - offset) {
        return call.done(CL_INVALID_VALUE);
    }
    if (const cl_int scripted = call.scriptedStatus()) return call.done(scripted);
    if (direction == Direction::Write) {
        std::memcpy(object->bytes.data() + offset, hostPointer, size);
    } else {
        std::memcpy(hostPointer, object->bytes.data() + offset, size);
    }
    return call.done(CL_SUCCESS);
}

}  // namespace

extern "C" {

cl_mem clCreateBuffer(cl_context context, cl_mem_flags flags, size_t size, void* host_ptr, cl_int* errcode_ret) {
    CallRecord call("clCreateBuffer");
    call.handleArg("context", context)
        .arg("flags", flagsText(flags))
        .arg("size", sizeText(size))
        .arg("host_ptr", pointerText(host_ptr));
    cl_int status = CL_SUCCESS;
    if (liveObject(context, Kind::Context) == nullptr) {
        status = CL_INVALID_CONTEXT;
    } else if (size == 0) {
        status = CL_INVALID_BUFFER_SIZE;
    } else if (host_ptr != nullptr) {
        status = CL_INVALID_HOST_PTR;  // no host-pointer flags are supported here
    } else {
        status = call.scriptedStatus();
    }
    cl_mem buffer = nullptr;
    if (status == CL_SUCCESS) {
        buffer = makeObject<_cl_mem>(Kind::Buffer);
        buffer->context = context;
        buffer->flags = flags;
        // New device memory holds leftovers; 0xA5 stands for them, so that a
        // row showing it was never written by anyone.
        buffer->bytes.assign(size, 0xA5);
        noteCreated(buffer);
        call.arg("created", buffer->name);
    }
    if (errcode_ret != nullptr) *errcode_ret = status;
    call.done(status);
    return buffer;
}

cl_int clEnqueueWriteBuffer(cl_command_queue command_queue, cl_mem buffer, cl_bool blocking_write, size_t offset,
                            size_t size, const void* ptr, cl_uint num_events_in_wait_list,
                            const cl_event* event_wait_list, cl_event* event) {
    return transfer(Direction::Write, command_queue, buffer, blocking_write, offset, size, const_cast<void*>(ptr),
                    num_events_in_wait_list, event_wait_list, event);
}

cl_int clEnqueueReadBuffer(cl_command_queue command_queue, cl_mem buffer, cl_bool blocking_read, size_t offset,
                           size_t size, void* ptr, cl_uint num_events_in_wait_list, const cl_event* event_wait_list,
                           cl_event* event) {
    return transfer(Direction::Read, command_queue, buffer, blocking_read, offset, size, ptr, num_events_in_wait_list,
                    event_wait_list, event);
}

cl_int clRetainMemObject(cl_mem memobj) {
    return retainObject("clRetainMemObject", memobj, Kind::Buffer, CL_INVALID_MEM_OBJECT);
}

cl_int clReleaseMemObject(cl_mem memobj) {
    return releaseObject("clReleaseMemObject", memobj, Kind::Buffer, CL_INVALID_MEM_OBJECT);
}

}  // extern "C"
