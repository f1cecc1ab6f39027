#pragma once
// The fake layer's objects and its one shared state. Internal to fake_opencl.

#include <CL/cl.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "test_equipment/fake_opencl/fake_opencl.h"

namespace fakecl {

enum class Kind { Platform, Device, Context, Queue, Program, Kernel, Buffer };

struct FakeObject {
    Kind kind;
    std::string name;    // "context#1"
    int references = 0;  // the program's references
    bool destroyed = false;
    virtual ~FakeObject() = default;
};

}  // namespace fakecl

struct _cl_platform_id : fakecl::FakeObject {
    std::string reportedName;
    std::vector<cl_device_id> devices;
};

struct _cl_device_id : fakecl::FakeObject {
    cl_device_type type = CL_DEVICE_TYPE_GPU;
    cl_platform_id platform = nullptr;
    std::string deviceName = "Fake GPU";  // as clGetDeviceInfo(CL_DEVICE_NAME) reports it
    unsigned pciBus = 0;                  // GPUs: the bus of cl_khr_pci_bus_info, one per card, from 1
};

struct _cl_context : fakecl::FakeObject {
    std::vector<cl_device_id> devices;
};

struct _cl_command_queue : fakecl::FakeObject {
    cl_context context = nullptr;
    cl_device_id device = nullptr;
};

struct _cl_program : fakecl::FakeObject {
    cl_context context = nullptr;
    std::string source;
    bool built = false;
    bool argInfo = false;  // built with -cl-kernel-arg-info
};

struct _cl_kernel : fakecl::FakeObject {
    cl_program program = nullptr;
    std::string kernelName;
    fakecl::LaunchEffect effect;
    fakecl::KernelFigures figures;
    std::map<cl_uint, std::vector<std::uint8_t>> args;
};

struct _cl_mem : fakecl::FakeObject {
    cl_context context = nullptr;
    cl_mem_flags flags = 0;
    std::vector<std::uint8_t> bytes;
};

namespace fakecl {

constexpr cl_uint kKernelArgumentCount = 5;

struct State {
    Script script;
    std::vector<std::unique_ptr<FakeObject>> objects;
    std::unordered_map<const void*, FakeObject*> byHandle;
    std::map<Kind, int> serials;
    std::vector<cl_platform_id> platforms;
    unsigned pciBusesGiven = 0;  // the GPUs so far, each on its own PCI bus
    std::vector<Call> calls;
    std::map<std::string, unsigned> occurrences;
    std::vector<LifeEvent> events;
    std::FILE* log = nullptr;
};

State& state();

// Makes an object of type T, names it after its kind and registers it.
template <typename T>
T* makeObject(State& s, Kind kind) {
    static const char* const prefixes[] = {"platform", "device", "context", "queue", "program", "kernel", "buffer"};
    auto object = std::make_unique<T>();
    object->kind = kind;
    object->name = std::string(prefixes[static_cast<int>(kind)]) + "#" + std::to_string(++s.serials[kind]);
    T* raw = object.get();
    s.byHandle[raw] = raw;
    s.objects.push_back(std::move(object));
    return raw;
}

template <typename T>
T* makeObject(Kind kind) {
    return makeObject<T>(state(), kind);
}

// The object behind a handle when it is one of ours, of that kind, and not
// destroyed; null otherwise.
FakeObject* liveObject(const void* handle, Kind kind);

// "null", "unknown", "context#1", or "context#1!destroyed".
std::string handleName(const void* handle);

void noteCreated(FakeObject* object);
cl_int retainObject(const char* function, const void* handle, Kind kind, cl_int invalidStatus);
cl_int releaseObject(const char* function, const void* handle, Kind kind, cl_int invalidStatus);

// One call in progress: counts its occurrence, collects its arguments and,
// once done, records it (and logs it when a log file is open).
class CallRecord {
  public:
    explicit CallRecord(const char* function);
    CallRecord& arg(const char* name, std::string value);
    CallRecord& handleArg(const char* name, const void* handle);
    // The scripted status of this occurrence, or CL_SUCCESS.
    cl_int scriptedStatus() const;
    // Marks an object argument as null, unknown or destroyed.
    void markBadHandle() { call_.badHandle = true; }
    cl_int done(cl_int status);

  private:
    Call call_;
};

// The device limits the layer reports for every device (CL_DEVICE_MAX_MEM_ALLOC_SIZE,
// CL_DEVICE_GLOBAL_MEM_SIZE, CL_DEVICE_MAX_WORK_GROUP_SIZE, CL_DEVICE_MAX_COMPUTE_UNITS,
// and the script's CL_DEVICE_LOCAL_MEM_SIZE and CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE),
// and whether it allows non-uniform work-groups.
cl_int deviceLimit(cl_device_info name, std::size_t valueSize, void* value, std::size_t* valueSizeRet);

// OpenCL 3.0's CL_DEVICE_NON_UNIFORM_WORK_GROUP_SUPPORT, which the 1.2 headers lack.
constexpr cl_device_info kNonUniformWorkGroupSupport = 0x1065;

// FAKE_OPENCL_NON_UNIFORM=1: the device allows launches whose global size is
// no multiple of the local size, and says so.
bool nonUniformWorkGroups();

std::string pointerText(const void* pointer);
std::string sizeText(std::size_t value);

}  // namespace fakecl
