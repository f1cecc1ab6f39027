#include <cstdlib>
#include <map>
#include <set>

#include "test_equipment/fake_opencl/escaping.h"
#include "test_equipment/fake_opencl/fake_objects.h"
#include "test_equipment/fake_opencl/script_file.h"

namespace fakecl {

namespace {

const char* actionWord(LifeAction action) {
    switch (action) {
        case LifeAction::Create:
            return "create";
        case LifeAction::Retain:
            return "retain";
        case LifeAction::Release:
            return "release";
    }
    return "?";
}

void writeLogLine(const std::string& line) {
    State& s = state();
    if (s.log == nullptr) return;
    std::fputs(line.c_str(), s.log);
    std::fputc('\n', s.log);
    std::fflush(s.log);
}

void recordEvent(LifeAction action, const FakeObject& object) {
    state().events.push_back({action, object.name, object.references});
    writeLogLine(std::string("object ") + actionWord(action) + " " + object.name + " " +
                 std::to_string(object.references));
}

void setUpPlatforms(State& s) {
    std::size_t made = 0;
    for (const ScriptedPlatform& scripted : s.script.platforms) {
        auto* platform = makeObject<_cl_platform_id>(s, Kind::Platform);
        platform->reportedName = scripted.name;
        const auto addDevices = [&](unsigned count, cl_device_type type) {
            for (unsigned i = 0; i < count; ++i) {
                auto* device = makeObject<_cl_device_id>(s, Kind::Device);
                device->type = type;
                device->platform = platform;
                if (type == CL_DEVICE_TYPE_GPU) device->pciBus = ++s.pciBusesGiven;
                if (made < s.script.deviceNames.size()) device->deviceName = s.script.deviceNames[made];
                ++made;
                platform->devices.push_back(device);
            }
        };
        addDevices(scripted.gpuCount, CL_DEVICE_TYPE_GPU);
        addDevices(scripted.cpuCount, CL_DEVICE_TYPE_CPU);
        s.platforms.push_back(platform);
    }
}

void clearObjects(State& s) {
    s.byHandle.clear();
    s.objects.clear();
    s.serials.clear();
    s.platforms.clear();
    s.pciBusesGiven = 0;
    s.calls.clear();
    s.occurrences.clear();
    s.events.clear();
}

State* createInitialState() {
    auto* s = new State();
    if (const char* logPath = std::getenv("FAKE_OPENCL_LOG")) {
        s->log = std::fopen(logPath, "a");
        if (s->log == nullptr) {
            std::fprintf(stderr, "fake OpenCL: cannot open log file %s\n", logPath);
            std::abort();
        }
    }
    if (const char* scriptPath = std::getenv("FAKE_OPENCL_SCRIPT")) {
        std::string error;
        if (!readScriptFile(scriptPath, s->script, error)) {
            std::fprintf(stderr, "fake OpenCL: %s\n", error.c_str());
            std::abort();
        }
    }
    return s;
}

}  // namespace

State& state() {
    // Never destroyed: calls made while the process ends still find it.
    static State* const instance = [] {
        State* s = createInitialState();
        setUpPlatforms(*s);
        return s;
    }();
    return *instance;
}

void reset(const Script& script) {
    State& s = state();
    clearObjects(s);
    s.script = script;
    setUpPlatforms(s);
}

FakeObject* liveObject(const void* handle, Kind kind) {
    if (handle == nullptr) return nullptr;
    State& s = state();
    const auto found = s.byHandle.find(handle);
    if (found == s.byHandle.end()) return nullptr;
    FakeObject* object = found->second;
    if (object->kind != kind || object->destroyed) return nullptr;
    return object;
}

std::string handleName(const void* handle) {
    if (handle == nullptr) return "null";
    State& s = state();
    const auto found = s.byHandle.find(handle);
    if (found == s.byHandle.end()) return "unknown";
    return found->second->destroyed ? found->second->name + "!destroyed" : found->second->name;
}

void noteCreated(FakeObject* object) {
    object->references = 1;
    recordEvent(LifeAction::Create, *object);
}

cl_int retainObject(const char* function, const void* handle, Kind kind, cl_int invalidStatus) {
    CallRecord call(function);
    call.handleArg("object", handle);
    FakeObject* object = liveObject(handle, kind);
    if (object == nullptr) return call.done(invalidStatus);
    if (const cl_int scripted = call.scriptedStatus()) return call.done(scripted);
    ++object->references;
    recordEvent(LifeAction::Retain, *object);
    return call.done(CL_SUCCESS);
}

cl_int releaseObject(const char* function, const void* handle, Kind kind, cl_int invalidStatus) {
    CallRecord call(function);
    call.handleArg("object", handle);
    FakeObject* object = liveObject(handle, kind);
    if (object == nullptr) return call.done(invalidStatus);
    if (const cl_int scripted = call.scriptedStatus()) return call.done(scripted);
    --object->references;
    // Devices belong to the layer and stay valid; everything else the program
    // created is gone with its last reference.
    if (object->references <= 0 && kind != Kind::Device) object->destroyed = true;
    recordEvent(LifeAction::Release, *object);
    return call.done(CL_SUCCESS);
}

CallRecord::CallRecord(const char* function) {
    call_.function = function;
    call_.occurrence = ++state().occurrences[function];
}

CallRecord& CallRecord::arg(const char* name, std::string value) {
    call_.args.push_back({name, std::move(value)});
    return *this;
}

CallRecord& CallRecord::handleArg(const char* name, const void* handle) {
    const std::string text = handleName(handle);
    if (text == "null" || text == "unknown" || text.find('!') != std::string::npos) call_.badHandle = true;
    return arg(name, text);
}

cl_int CallRecord::scriptedStatus() const {
    for (const FailRule& rule : state().script.failures) {
        if (rule.function == call_.function && (rule.occurrence == 0 || rule.occurrence == call_.occurrence)) {
            return rule.status;
        }
    }
    return CL_SUCCESS;
}

cl_int CallRecord::done(cl_int status) {
    call_.status = status;
    std::string line = "call " + call_.function + " " + std::to_string(call_.occurrence) + " " +
                       std::to_string(status) + " " + (call_.badHandle ? "bad" : "ok");
    for (const Arg& a : call_.args)
        line += " " + a.name + "=" + escapeField(a.value);
    writeLogLine(line);
    state().calls.push_back(std::move(call_));
    return status;
}

std::string pointerText(const void* pointer) {
    if (pointer == nullptr) return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

std::string sizeText(std::size_t value) {
    return std::to_string(value);
}

std::string Call::arg(const std::string& name) const {
    for (const Arg& a : args) {
        if (a.name == name) return a.value;
    }
    return "<no such argument>";
}

const std::vector<Call>& calls() {
    return state().calls;
}

std::vector<Call> callsTo(const std::string& function) {
    std::vector<Call> matching;
    for (const Call& call : state().calls) {
        if (call.function == function) matching.push_back(call);
    }
    return matching;
}

const std::vector<LifeEvent>& lifeEvents() {
    return state().events;
}

std::string nameOf(const void* handle) {
    return handleName(handle);
}

std::vector<std::uint8_t> bufferContents(const std::string& object) {
    for (const auto& candidate : state().objects) {
        if (candidate->kind == Kind::Buffer && candidate->name == object) {
            return static_cast<const _cl_mem&>(*candidate).bytes;
        }
    }
    return {};
}

std::vector<std::string> referenceProblems(const std::vector<LifeEvent>& events) {
    std::vector<std::string> problems;
    std::map<std::string, int> references;
    std::set<std::string> gone;
    for (const LifeEvent& event : events) {
        const bool layerOwned = event.object.rfind("device#", 0) == 0 || event.object.rfind("platform#", 0) == 0;
        if (gone.count(event.object) != 0) {
            problems.push_back(event.object + ": " + actionWord(event.action) + " after its last release");
        }
        int& count = references[event.object];
        count = event.action == LifeAction::Create ? 1 : count + (event.action == LifeAction::Retain ? 1 : -1);
        if (count < 0) {
            problems.push_back(event.object + ": released more often than referenced");
            count = 0;
        }
        if (count == 0 && !layerOwned) gone.insert(event.object);
    }
    for (const auto& [object, count] : references) {
        if (count > 0) problems.push_back(object + ": " + std::to_string(count) + " reference(s) never released");
    }
    return problems;
}

std::vector<std::string> releaseOrder(const std::vector<LifeEvent>& events) {
    std::vector<std::string> order;
    for (const LifeEvent& event : events) {
        if (event.action == LifeAction::Release && event.references == 0) order.push_back(event.object);
    }
    return order;
}

const std::vector<std::string>& runFunctions() {
    static const std::vector<std::string> functions = {
        "clGetPlatformIDs",
        "clGetPlatformInfo",
        "clGetDeviceIDs",
        "clGetDeviceInfo",
        "clCreateContext",
        "clCreateCommandQueue",
        "clCreateProgramWithSource",
        "clBuildProgram",
        "clGetProgramBuildInfo",
        "clCreateKernel",
        "clCreateBuffer",
        "clEnqueueWriteBuffer",
        "clSetKernelArg",
        "clEnqueueNDRangeKernel",
        "clFinish",
        "clEnqueueReadBuffer",
        "clRetainDevice",
        "clReleaseDevice",
        "clRetainContext",
        "clReleaseContext",
        "clRetainCommandQueue",
        "clReleaseCommandQueue",
        "clRetainProgram",
        "clReleaseProgram",
        "clRetainKernel",
        "clReleaseKernel",
        "clRetainMemObject",
        "clReleaseMemObject",
    };
    return functions;
}

}  // namespace fakecl
