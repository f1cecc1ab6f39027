#pragma once
// The device side of kernelsweep, as the rest of the program sees it.
//
// All OpenCL work happens in worker processes: one per device, each started
// as a fresh execution of this program (never a fork of a process that has
// used OpenCL), so that a kernel that crashes or hangs takes its worker with
// it and not the sweep. The parent talks to the workers over pipes and calls
// no OpenCL function itself (the device list of --list aside, which exits
// right after).
//
// Use: DeviceSweep::open() starts the workers, builds the source and reports
// the devices; check the runs against their limits; then run() sends the runs
// to every device's worker and hands each finished run back, on the calling
// thread, as it arrives.
//
// The program's main() must call runWorkerIfAsked() first thing: a worker is
// this program started with the hidden worker arguments.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kernelsweep {

// The Cache a run works on.
struct CacheChoice {
    std::optional<std::uint32_t> epoch;  // the real Cache of this epoch; empty: the generated Cache
    std::uint32_t items = 0;             // Items in the Cache (for an epoch: its Cache's Item count)
};

// Which devices to use, as typed on the command line.
struct DeviceSelection {
    std::string platform = "amd";  // an index, or text the platform's name contains (any case)
    std::string device = "0";      // an index among the devices of the type, text in the name, or "all"
    std::string type = "gpu";      // gpu, cpu, accelerator or all
};

// One launch configuration of one kernel over one range.
struct RunPart {
    std::string kernel;            // the kernel's name in the program
    std::string scenario;          // the scenario's name, carried through for the report
    CacheChoice cache;             // the Cache the kernel reads
    std::uint32_t start = 0;       // dataset index of result item 0 (the kernel's startIndex)
    std::uint32_t count = 0;       // items asked for (the kernel's itemsToDerive), >= 1
    std::uint32_t localSize = 64;  // work-group size; the global size is count rounded up to a multiple of it
    unsigned pass = 0;             // repetition number (0-based), carried through for the report
};

// What the device says about a built kernel (clGetKernelWorkGroupInfo).
struct KernelFacts {
    std::uint64_t privateMemBytes = 0;    // CL_KERNEL_PRIVATE_MEM_SIZE, per work-item
    std::uint64_t localMemBytes = 0;      // CL_KERNEL_LOCAL_MEM_SIZE, per work-group
    std::uint64_t preferredMultiple = 0;  // CL_KERNEL_PREFERRED_WORK_GROUP_SIZE_MULTIPLE
    std::uint64_t maxWorkGroupSize = 0;   // CL_KERNEL_WORK_GROUP_SIZE: the largest local size for this kernel
};

// The result of one RunPart on one device.
struct RunOutcome {
    // Empty, or why the run produced no items ("CL_INVALID_WORK_GROUP_SIZE (-54)
    // from clEnqueueNDRangeKernel", "killed by signal 11 (SIGSEGV)", "time limit
    // of 120 s exceeded"); words and guard are then empty.
    std::string error;
    // count*16 Words read back, item i at 16*i (the fill pattern where nothing was written).
    std::vector<std::uint32_t> words;
    // The guard zones' Words read back: guardItems*16 per launch, launch after launch.
    std::vector<std::uint32_t> guard;
    std::uint32_t guardItems = 0;            // items in each launch's guard zone (at least one work-group)
    std::uint32_t fillPattern = 0;           // the Word the result buffer was filled with before each launch
    std::vector<std::uint32_t> launchItems;  // items of each launch, in order (they add up to count)
    std::vector<double> launchSeconds;       // each launch's kernel time from its profiling events
    double kernelSeconds = 0;                // the sum of launchSeconds
    unsigned launches = 0;                   // launches the range took (more than one when device memory is short)
    KernelFacts facts;                       // the kernel's figures on this device
};

// One device chosen by the selection.
struct DeviceInfo {
    unsigned index = 0;                // index among the platform's devices of the chosen type
    std::string name;                  // CL_DEVICE_NAME
    std::string platformName;          // CL_PLATFORM_NAME of its platform
    std::uint64_t maxAllocBytes = 0;   // CL_DEVICE_MAX_MEM_ALLOC_SIZE
    std::uint64_t globalMemBytes = 0;  // CL_DEVICE_GLOBAL_MEM_SIZE
    std::size_t maxWorkGroupSize = 0;  // CL_DEVICE_MAX_WORK_GROUP_SIZE
    unsigned computeUnits = 0;         // CL_DEVICE_MAX_COMPUTE_UNITS
    std::vector<KernelFacts> kernels;  // per kernel of SweepSetup::kernels, in that order
};

// Everything a worker needs before its first run.
struct SweepSetup {
    std::string sourceText;  // the OpenCL C source, read by the caller
    std::string buildOptions = "-cl-std=CL2.0 -Werror";
    std::vector<std::string> kernels;  // kernel names, each created once per device
    DeviceSelection selection;         //
    double timeoutSeconds = 120;       // limit on each launch (the setup, a build included, gets at least 300 s)
    std::string workerProgram = "/proc/self/exe";  // the program started as a worker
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
};

// Gives the bytes of a Cache (Items of 64 bytes). Called on the calling thread of
// run(); the buffer must stay valid and unchanged until run() returns.
using CacheSource = std::function<const std::vector<std::uint8_t>&(const CacheChoice&)>;

// Called once per finished run, on the calling thread of run().
using RunCallback = std::function<void(std::size_t deviceSlot, std::size_t runIndex, RunOutcome&& outcome)>;

class DeviceSweep {
  public:
    // Starts the workers for the devices the selection names and builds the source
    // on each. On failure returns null and sets failure, message (one line, no
    // program name) and, for a build failure, buildLog.
    static std::unique_ptr<DeviceSweep> open(const SweepSetup& setup, SetupFailure& failure, std::string& message,
                                             std::string& buildLog);

    // The devices, in the order of their worker slots.
    const std::vector<DeviceInfo>& devices() const;

    // Runs every RunPart, in order, on every device (the devices concurrently).
    // A run whose worker crashes or exceeds the time limit, or whose device may
    // have lost the context, comes back with error set, and a fresh worker goes
    // on with the next run. When stop becomes true,
    // no further run starts; runs in progress finish and are handed back.
    // Returns false when stopped before every run had finished.
    bool run(const std::vector<RunPart>& runs, const CacheSource& caches, const RunCallback& onRun,
             const std::atomic<bool>* stop = nullptr);

    ~DeviceSweep();

  private:
    struct Impl;
    explicit DeviceSweep(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Prints every platform and its devices of every type with their indices,
// type, compute units, global and largest-allocation memory. Uses OpenCL in
// this process: for --list only. Returns false when no platform answers.
bool printDeviceList(std::FILE* out);

// When argv asks for a worker, runs the worker until its parent closes the
// pipe and returns its exit status; otherwise returns nothing and the program
// goes on as itself.
std::optional<int> runWorkerIfAsked(int argc, char** argv);

}  // namespace kernelsweep
