#pragma once
// The plain records every layer of kernelsweep shares: what to run (the Cache,
// the device selection, a slice of a run), what a device reports, and what
// comes back. No OpenCL here: the front (plan, reference, check, report) uses
// these without the device layer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kernelsweep/limits/kernel_contract.h"
#include "opencl_host/build_options.h"

namespace kernelsweep {

using opencl_host::kDefaultBuildOptions;  // when the command line gives none

// The Cache a run works on.
struct CacheChoice {
    std::optional<std::uint32_t> epoch;  // the real Cache of this epoch; empty: the generated Cache
    std::uint32_t items = 0;             // Items in the Cache (for an epoch: its Cache's Item count)
};

// The dataset a search reads: derived from a Cache, or synthetic content made
// from each page's index (refhash/search_dataset.h) for sizes no host derives.
struct SearchDatasetChoice {
    CacheChoice cache;        // the Cache its items derive from; unused when synthetic
    std::uint64_t items = 0;  // items of 64 bytes, even: items / 2 pages of 128 bytes
    bool synthetic = false;
};

// Which devices to use, as typed on the command line.
struct DeviceSelection {
    std::string platform = "amd";  // an index, or text the platform's name contains (any case)
    std::string device = "0";      // an index among the devices of the type, text in the name, or "all"
    std::string type = "gpu";      // gpu, cpu, accelerator or all
};

// One launch configuration of one kernel over one range.
struct SliceRequest {
    std::string kernel;            // the kernel's name in the program
    CacheChoice cache;             // the Cache the kernel reads
    std::uint32_t start = 0;       // dataset index of result item 0 (the kernel's startIndex)
    std::uint32_t count = 0;       // items asked for (the kernel's itemsToDerive), >= 1
    std::uint32_t localSize = 64;  // work-group size; the global size is count rounded up to a multiple of it
    bool warmUp = false;           // one untimed launch first, so that the timed ones find the kernel warm
    // The global size is each launch's items exactly, the last work-group
    // smaller than localSize (non-uniform work-groups, OpenCL 2.0).
    bool exactGlobalSize = false;
};

// A range of items the host derives once; every slice over it is checked against them.
struct HostRange {
    CacheChoice cache;
    std::uint32_t start = 0;
    std::uint32_t count = 0;
};

// The address space of the kernel argument the Cache is bound to (argument 0).
enum class CacheSpace : std::uint32_t {
    unknown = 0,  // the implementation gave no argument information, and no second build was needed or possible
    global = 1,
    constant = 2,  // __constant: the Cache is held to CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE
    other = 3,
};

// What the device says about a built kernel (clGetKernelWorkGroupInfo, clGetKernelArgInfo).
struct KernelFigures {
    std::uint64_t privateMemBytes = 0;    // CL_KERNEL_PRIVATE_MEM_SIZE, per work-item
    std::uint64_t localMemBytes = 0;      // CL_KERNEL_LOCAL_MEM_SIZE, per work-group
    std::uint64_t preferredMultiple = 0;  // CL_KERNEL_PREFERRED_WORK_GROUP_SIZE_MULTIPLE
    std::uint64_t maxWorkGroupSize = 0;   // CL_KERNEL_WORK_GROUP_SIZE: the largest local size for this kernel
    // CL_KERNEL_COMPILE_WORK_GROUP_SIZE's first dimension: the local size the
    // kernel's reqd_work_group_size declares, the only one it launches with; 0: none declared.
    std::uint64_t requiredWorkGroupSize = 0;
    CacheSpace cacheSpace = CacheSpace::unknown;  // CL_KERNEL_ARG_ADDRESS_QUALIFIER of argument 0
    // The signature against the host's arguments: false when the device gave no
    // argument types, so that it was checked by count and size only.
    bool argumentTypesCompared = false;
    std::vector<std::string> signatureWarnings = {};  // one line per argument that differs in sign only
};

// Why a slice produced no items.
enum class SliceFailure {
    none,
    refused,   // the device, a limit or the worker refused it (a failed OpenCL call, a figure over a limit)
    crashed,   // its worker died of a signal it was not sent: the kernel wrote where it must not
    timedOut,  // the time limit passed and its worker was killed
    lost,      // its worker ended otherwise, spoke out of turn, or could not be started
};

// The result of one SliceRequest on one device.
struct SliceOutcome {
    // Empty, or why the run produced no items ("CL_INVALID_WORK_GROUP_SIZE (-54)
    // from clEnqueueNDRangeKernel", "killed by signal 11 (SIGSEGV)", "time limit
    // of 120 s exceeded"); words and guard are then empty.
    std::string error;
    SliceFailure failure = SliceFailure::none;  // the kind of end error tells of; the parent decides it
    // count*16 Words read back, item i at 16*i (the fill pattern where nothing was written).
    std::vector<std::uint32_t> words;
    // The guard zones' Words read back: guardItems*16 per launch, launch after launch.
    std::vector<std::uint32_t> guard;
    std::uint32_t guardItems = 0;            // items in each launch's guard zone (at least one work-group)
    std::uint32_t fillPattern = 0;           // the Word the result buffer was filled with before each launch
    std::vector<std::uint32_t> launchItems;  // items of each launch, in order (they add up to count)
    std::vector<double> launchSeconds;       // each launch's kernel time from its profiling events
    // The slice's kernel time: its launches' times added up where it is needed, never carried beside them.
    double kernelSeconds() const {
        double sum = 0;
        for (double seconds : launchSeconds)
            sum += seconds;
        return sum;
    }
    // The kernel's figures on this device, as its worker's ready message gave
    // them: the parent adds them; the outcome's message does not carry them.
    KernelFigures kernelFigures;
    // What the device wrote to its report log (SweepSetup::deviceLogPath) during
    // the slice; empty without a log.
    std::string deviceLog;
    // What the worker wrote on its standard output and error during the slice,
    // where those go to a file (the simulator's workers); empty otherwise.
    std::string workerOutput;
};

// How far a worker is inside a slice, sent before each step that may take
// long: the slice's timed launches that finished so far, and the launch that
// starts now. A display counts the finished launches' items at once and may
// estimate the running launch's from the kernel's measured pace.
struct SliceProgress {
    std::uint64_t itemsDone = 0;    // items of the slice's finished timed launches
    double secondsDone = 0;         // their kernel time
    std::uint64_t launchItems = 0;  // items of the timed launch that starts now; 0: another step (an upload, a warm-up)
};

// One device chosen by the selection.
struct DeviceInfo {
    unsigned index = 0;                  // index among the platform's devices of the chosen type
    std::string name;                    // CL_DEVICE_NAME
    std::string platformName;            // CL_PLATFORM_NAME of its platform
    std::string vendor;                  // CL_DEVICE_VENDOR; empty when the device gives none
    std::string driverVersion;           // CL_DRIVER_VERSION; empty when the device gives none
    std::string pciAddress;              // where the platform gives one (cl_khr_pci_bus_info, AMD's topology)
    std::uint64_t maxAllocBytes = 0;     // CL_DEVICE_MAX_MEM_ALLOC_SIZE
    std::uint64_t globalMemBytes = 0;    // CL_DEVICE_GLOBAL_MEM_SIZE
    std::size_t maxWorkGroupSize = 0;    // CL_DEVICE_MAX_WORK_GROUP_SIZE
    unsigned computeUnits = 0;           // CL_DEVICE_MAX_COMPUTE_UNITS
    std::uint64_t localMemBytes = 0;     // CL_DEVICE_LOCAL_MEM_SIZE; 0: not reported
    std::uint64_t maxConstantBytes = 0;  // CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE; 0: not reported
    std::string openclCVersion;          // CL_DEVICE_OPENCL_C_VERSION; empty: not reported
    std::string extensions;              // CL_DEVICE_EXTENSIONS; empty: not reported
    // Launches whose global size is no multiple of the local size: CL_DEVICE_NON_UNIFORM_WORK_GROUP_SUPPORT,
    // or an OpenCL 2.x device, where the support is required (the query came with 3.0).
    bool nonUniformWorkGroups = false;
    std::vector<KernelFigures> kernels;    // per kernel of SweepSetup::kernels, in that order
};

// Everything a worker needs before its first run.
struct SweepSetup {
    std::string sourceText;  // the OpenCL C source, read by the caller
    std::string buildOptions = kDefaultBuildOptions;
    std::vector<std::string> kernels;  // kernel names, each created once per device
    // The contract each kernel's arguments are held against, by position; a
    // kernel past the list's end takes the dataset-item contract.
    std::vector<ContractKind> contracts;
    DeviceSelection selection;         //
    double timeoutSeconds = 120;       // limit on each launch (the setup, a build included, gets at least 300 s)
    std::string workerProgram = "/proc/self/exe";  // the program started as a worker
    // The largest Cache of the sweep, in bytes (0: not known): a device whose
    // constant buffers hold it needs no answer to whether a kernel takes the
    // Cache as __constant, so no second build to learn it.
    std::uint64_t largestCacheBytes = 0;
    // "NAME=value" entries set in each worker's environment (over the parent's),
    // and "NAME" entries removed from it, for a device that reads its settings
    // from there.
    std::vector<std::string> workerEnvironment;
    // A file the device writes its reports to; each slice's outcome carries what
    // was added to it during the slice. Empty: no log.
    std::string deviceLogPath;
    // Each worker runs one slice and ends: every slice gets a fresh process, so
    // that nothing the device keeps (report counts, its log) carries over.
    bool workerPerSlice = false;
};

// Why open() failed; every kind is exit status 2.
enum class SetupFailure {
    none,
    noPlatform,     // no platform matches; message lists the platforms that exist
    noDevice,       // no device matches; message lists the devices that exist
    buildFailed,    // message names the status, buildLog holds the compiler's log
    unknownKernel,  // message names the kernel and the status (CL_INVALID_KERNEL_NAME)
    openclFailed,   // another OpenCL call failed before any run: message names call and status
    workerFailed,   // the worker could not be started, or died or hung during the setup
    wrongSignature,  // a kernel does not take the host's arguments: message says what it takes and what is passed
};

// Why the devices could not get ready: what a worker reports, and what
// DeviceSweep::open() hands back.
struct SetupReport {
    SetupFailure failure = SetupFailure::none;
    std::string message;   // one line, no program name
    std::string buildLog;  // the compiler's log, for buildFailed
};

}  // namespace kernelsweep
