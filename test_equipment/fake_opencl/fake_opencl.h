#pragma once
// A fake OpenCL layer: the OpenCL C API functions that the tool calls, defined
// here instead of in an OpenCL library. It records every call with its
// arguments, lets a test script the platforms, devices, build log, kernels and
// any call's outcome, and tracks every object it hands out, so that tests can
// check what the tool asked for and that it released all it created.
//
// In-process, a test calls fakecl::reset() with a Script and then inspects
// calls() and lifeEvents(). In a separate process (a tool binary linked with
// this library), the script is read from the file named by the environment
// variable FAKE_OPENCL_SCRIPT (see script_file.h for its format), and when
// FAKE_OPENCL_LOG names a file, every call and every reference change is
// appended to it, one line each, flushed at once so that the log survives
// std::exit(); readLogFile() reads it back.

#include <CL/cl.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fakecl {

struct ScriptedPlatform {
    std::string name;       // as clGetPlatformInfo(CL_PLATFORM_NAME) reports it, any bytes
    unsigned gpuCount = 1;  // devices of type CL_DEVICE_TYPE_GPU
    unsigned cpuCount = 0;  // devices of type CL_DEVICE_TYPE_CPU
};

// What one launch of a kernel writes into the buffer bound to its argument 1.
struct LaunchEffect {
    enum class Kind {
        Nothing,   // the buffer keeps what it held
        Fill,      // every Word becomes value
        Sequence,  // Word w becomes value + w
        Crash,     // the process dies of SIGSEGV, as from a kernel that overruns its stack
    };
    Kind kind = Kind::Sequence;
    std::uint32_t value = 0;
};

// Makes occurrence number `occurrence` (counting from 1) of calls to
// `function` fail with `status`; occurrence 0 fails every call to it. A failed
// call has no effect besides its status (a create call returns null).
struct FailRule {
    std::string function;
    unsigned occurrence = 1;
    cl_int status = CL_OUT_OF_RESOURCES;
};

// What a kernel reports of itself (clGetKernelWorkGroupInfo, clGetKernelArgInfo).
struct KernelFigures {
    cl_ulong privateBytes = 0;    // CL_KERNEL_PRIVATE_MEM_SIZE
    cl_ulong localBytes = 0;      // CL_KERNEL_LOCAL_MEM_SIZE
    size_t workGroupSize = 1024;  // CL_KERNEL_WORK_GROUP_SIZE
    // CL_KERNEL_ARG_ADDRESS_QUALIFIER of argument 0 (argument 1 is global, the rest private).
    cl_kernel_arg_address_qualifier cacheQualifier = CL_KERNEL_ARG_ADDRESS_GLOBAL;
};

struct ScriptedKernel {
    ScriptedKernel() = default;
    ScriptedKernel(std::string kernelName, LaunchEffect launchEffect, KernelFigures kernelFigures = {})
        : name(std::move(kernelName)), effect(launchEffect), figures(kernelFigures) {}
    std::string name;
    LaunchEffect effect;
    KernelFigures figures;
};

struct Script {
    std::vector<ScriptedPlatform> platforms{{"AMD Accelerated Parallel Processing", 1, 0}};
    // CL_DEVICE_NAME of the devices in the order they are made (platform by
    // platform, GPUs first); a device past the list is "Fake GPU". In-process
    // scripts only: the script file keeps no names.
    std::vector<std::string> deviceNames;
    // How long every clFinish waits, as a device does for a slow launch.
    unsigned finishMilliseconds = 0;
    std::vector<FailRule> failures;
    std::string buildLog;  // what clGetProgramBuildInfo(CL_PROGRAM_BUILD_LOG) reports
    // The kernels that a built program holds; clCreateKernel of any other name
    // fails with CL_INVALID_KERNEL_NAME.
    std::vector<ScriptedKernel> kernels{{"Init1", {LaunchEffect::Kind::Sequence, 0x11110000u}},
                                        {"Init2", {LaunchEffect::Kind::Sequence, 0x22220000u}}};
    cl_ulong localMemBytes = 65536;  // CL_DEVICE_LOCAL_MEM_SIZE of every device; 0: not reported
    cl_ulong constantBytes = 65536;  // CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE of every device; 0: not reported
    // Whether clGetKernelArgInfo answers only for programs built with
    // -cl-kernel-arg-info (CL_KERNEL_ARG_INFO_NOT_AVAILABLE otherwise), as PoCL does.
    bool argInfoNeedsOption = false;
};

struct Arg {
    std::string name;
    std::string value;  // handles by object name ("context#1"), null pointers as "null"
};

struct Call {
    std::string function;
    unsigned occurrence = 0;  // 1 for the first call to this function
    std::vector<Arg> args;
    cl_int status = CL_SUCCESS;
    // True when an object argument was null, unknown or already destroyed.
    bool badHandle = false;

    // The value of the named argument; "<no such argument>" when absent.
    std::string arg(const std::string& name) const;
};

enum class LifeAction { Create, Retain, Release };

struct LifeEvent {
    LifeAction action;
    std::string object;  // "context#1", "kernel#2", ...
    int references = 0;  // the program's references to the object after the event
};

// Starts over: forgets all calls, events and objects, and sets up the
// platforms and devices of the script.
void reset(const Script& script);

const std::vector<Call>& calls();
std::vector<Call> callsTo(const std::string& function);
const std::vector<LifeEvent>& lifeEvents();

// The name under which calls() shows an object handed out by the layer
// ("device#1"); "null" for a null handle, "unknown" for anything else.
std::string nameOf(const void* handle);

// Contents of a buffer ("buffer#1"); empty when there is no such buffer.
std::vector<std::uint8_t> bufferContents(const std::string& object);

// Problems with references: objects released more often than they were
// created or retained, objects used after their last release, and objects
// still holding references. Empty when every object was released exactly once
// per reference. Devices and platforms count only the references the program
// took itself (retains), not the layer's own.
std::vector<std::string> referenceProblems(const std::vector<LifeEvent>& events);

// The objects in the order in which the program dropped its last reference.
std::vector<std::string> releaseOrder(const std::vector<LifeEvent>& events);

struct CallLog {
    std::vector<Call> calls;
    std::vector<LifeEvent> events;
};

// Reads a log written under FAKE_OPENCL_LOG.
CallLog readLogFile(const std::string& path);

// Every OpenCL function the tool calls, in the order of the run
// (clGetProgramBuildInfo only after a failed build), followed by the retain
// and release calls.
const std::vector<std::string>& runFunctions();

}  // namespace fakecl
