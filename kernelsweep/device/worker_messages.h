#pragma once
// The messages between kernelsweep and a worker, and their payloads.
//
// Parent to worker: Hello once (what to build, on which of the selected
// devices), then Slice messages one at a time, each sent when the previous
// slice's Outcome has come back. Closing the stream ends the worker.
// Worker to parent: Devices (or SetupFailed), then Ready (or SetupFailed);
// per slice a Progress before each step that may take long (how far the
// slice is), then an Outcome.

#include <cstdint>
#include <string>
#include <vector>

#include "kernelsweep/device/wire_format.h"
#include "kernelsweep/limits/kernel_contract.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

enum class MessageType : std::uint32_t {
    hello = 1,         // WorkerHello
    slice = 2,         // SliceMessage
    searchLaunch = 3,  // SearchLaunchMessage
    devices = 10,      // the selected devices (DeviceInfo list; their kernels' figures come with ready)
    ready = 11,        // the built kernels' figures on the worker's device: the one message with them
    setupFailed = 12,  // SetupReport
    progress = 13,     // SliceProgress: the worker is alive and starts its next step
    outcome = 14,      // SliceOutcome
    lastOutcome = 15,  // SliceOutcome, after which the worker ends: its context may be lost
    searchFound = 16,  // SearchFoundMessage
};

// What a worker needs to build its kernels.
struct WorkerHello {
    DeviceSelection selection;
    std::uint32_t deviceSlot = 0;  // which of the selected devices this worker uses
    std::string sourceText;
    std::string buildOptions;
    std::vector<std::string> kernels;
    // SweepSetup::contracts: each kernel's signature is held against its
    // contract before any launch.
    std::vector<ContractKind> contracts;
    std::uint64_t largestCacheBytes = 0;  // SweepSetup::largestCacheBytes
    // A helper of a worker: it only answers, in its Ready message, the kernels'
    // Cache address spaces from a build with -cl-kernel-arg-info, and ends.
    bool cacheSpacesOnly = false;
    std::string deviceLogPath;    // SweepSetup::deviceLogPath
    bool workerPerSlice = false;  // SweepSetup::workerPerSlice
};

// One slice, with the Cache's bytes when the worker does not hold that Cache yet.
struct SliceMessage {
    SliceRequest range;
    std::uint32_t kernelSlot = 0;          // the kernel's position in WorkerHello::kernels
    bool carriesCache = false;             // false: the Cache of the previous slice is kept
    std::vector<std::uint8_t> cacheBytes;  // the Cache when carriesCache
};

// One launch of a Search kernel, with the dataset when the worker does not
// hold it yet: its items (derived), or only its page count (synthetic: the
// worker fills it on the device).
struct SearchLaunchMessage {
    std::uint32_t kernelSlot = 0;
    bool carriesDataset = false;
    bool synthetic = false;
    std::uint64_t datasetItems = 0;
    std::vector<std::uint8_t> datasetBytes;  // derived items when carriesDataset && !synthetic
    std::vector<std::uint8_t> header;        // 32 bytes
    std::uint64_t startNonce = 0;
    std::uint64_t globalSize = 0;
    std::uint32_t localSize = 64;
    std::uint64_t target = 0;
    std::uint32_t capacity = 0;
    bool measureBound = false;  // also measure the device's page-read rate over the dataset
    bool warmUp = false;        // one untimed launch first, so that the timed one finds the kernel warm
    // A dataset the kernel in this slot builds from the Cache (cacheBytes) on
    // the device, under the item contract, instead of items sent; the worker
    // reads it back for the host's check. kNoDatasetKernel: none.
    std::uint32_t datasetKernelSlot = 0xFFFFFFFFu;
    std::vector<std::uint8_t> cacheBytes;
};

// A Search launch's found buffer read back, its kernel time, and the page
// reads when asked; or why there is none.
struct SearchFoundMessage {
    std::string error;
    std::vector<std::uint32_t> found;
    std::uint32_t fillPattern = 0;
    double seconds = 0;
    std::uint64_t boundPages = 0;  // pages the page-read probe read
    double boundSeconds = 0;       // in this kernel time
    bool cpuDevice = false;        // the device says it is a CPU
    std::string deviceLog;         // what the device wrote to its report log during the launch
    std::string workerOutput;      // what the worker wrote during the launch (SliceOutcome::workerOutput)
    std::vector<std::uint32_t> builtDataset;  // the dataset the dataset kernel built, when it built one
};

// Payload of the message.
std::string encode(const WorkerHello& hello);
std::string encode(const SliceMessage& request);
std::string encode(const std::vector<DeviceInfo>& devices);
std::string encode(const std::vector<KernelFigures>& figures);
std::string encode(const SetupReport& report);
std::string encode(const SliceOutcome& outcome);
std::string encode(const SliceProgress& progress);
std::string encode(const SearchLaunchMessage& launch);
std::string encode(const SearchFoundMessage& found);

// Reads a payload back; false when it is malformed.
bool decode(const std::string& payload, WorkerHello& hello);
bool decode(const std::string& payload, SliceMessage& request);
bool decode(const std::string& payload, std::vector<DeviceInfo>& devices);
bool decode(const std::string& payload, std::vector<KernelFigures>& figures);
bool decode(const std::string& payload, SetupReport& report);
bool decode(const std::string& payload, SliceOutcome& outcome);
bool decode(const std::string& payload, SliceProgress& progress);
bool decode(const std::string& payload, SearchLaunchMessage& launch);
bool decode(const std::string& payload, SearchFoundMessage& found);

}  // namespace kernelsweep
