#pragma once
// PoCL's CPU device, reached through the system's ICD loader, and a program built on
// it with the tool's own build options.

#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>

#include <memory>
#include <string>
#include <type_traits>

namespace pocl {

template <typename Handle, cl_int(CL_API_CALL* release)(Handle)>
struct Releaser {
    void operator()(Handle handle) const { release(handle); }
};
template <typename Handle, cl_int(CL_API_CALL* release)(Handle)>
using Owned = std::unique_ptr<std::remove_pointer_t<Handle>, Releaser<Handle, release>>;

using Context = Owned<cl_context, clReleaseContext>;
using Queue = Owned<cl_command_queue, clReleaseCommandQueue>;
using Program = Owned<cl_program, clReleaseProgram>;
using Kernel = Owned<cl_kernel, clReleaseKernel>;
using Buffer = Owned<cl_mem, clReleaseMemObject>;

struct Session {
    cl_device_id device = nullptr;
    Context context;
    Queue queue;
};

// The first device of the platform named "Portable Computing Language", with a
// context and an in-order queue. On failure `error` says which step failed.
Session openSession(std::string& error);

struct BuiltProgram {
    Program program;
    cl_int status = CL_SUCCESS;
    std::string log;
};

BuiltProgram buildProgram(const Session& session, const std::string& source, const char* options);

std::string readFile(const char* path);

}  // namespace pocl
