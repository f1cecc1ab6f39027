#pragma once
// Runs kernelsweep's device side in this process (the workers are this test
// program, started again) and judges the items read back against the host
// reference, item by item.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kernelsweep/device/device_sweep.h"

namespace sweeptest {

// The generated Cache of kernelcheck, and the epoch 0 Cache.
kernelsweep::CacheChoice testCache(std::uint32_t items = 12345);
kernelsweep::CacheChoice epochCache(std::uint32_t epoch);

// A run of kernel over start..start+count-1 at localSize.
kernelsweep::SliceRequest runOf(const std::string& kernel, const kernelsweep::CacheChoice& cache, std::uint32_t start,
                                std::uint32_t count, std::uint32_t localSize = 64);

// The Cache's bytes, made once per process and kept.
const std::vector<std::uint8_t>& cacheBytes(const kernelsweep::CacheChoice& cache);

// Host reference items start..start+count-1 (16 Words each) over the Cache.
std::vector<std::uint32_t> reference(const kernelsweep::CacheChoice& cache, std::uint32_t start, std::uint32_t count);

struct DeviceRun {
    std::size_t slot = 0;
    std::size_t run = 0;
    kernelsweep::SliceOutcome outcome;
};

// A worker's progress message, as the sweep handed it on.
struct ProgressSeen {
    std::size_t slot = 0;
    std::size_t run = 0;
    kernelsweep::SliceProgress progress;
};

struct SweepResult {
    kernelsweep::SetupFailure failure = kernelsweep::SetupFailure::none;
    std::string message;
    std::string buildLog;
    std::vector<kernelsweep::DeviceInfo> devices;
    std::vector<DeviceRun> runs;  // in the order they came back
    std::vector<ProgressSeen> progress;  // in the order it came
    bool finished = false;
    // The outcome of run `run` on device slot `slot`; throws when it never came.
    const kernelsweep::SliceOutcome& at(std::size_t slot, std::size_t run) const;
};

// The stand-in platform's first GPU unless told otherwise.
kernelsweep::SweepSetup setupFor(const std::string& source, const std::vector<std::string>& kernels);

// Opens the sweep and runs every run on every device.
SweepResult sweep(const kernelsweep::SweepSetup& setup, const std::vector<kernelsweep::SliceRequest>& runs);

// How the items read back compare with the reference.
struct ItemTally {
    std::uint32_t matching = 0;
    std::uint32_t unwritten = 0;           // every Word still the fill pattern
    std::vector<std::uint32_t> differing;  // positions in the range, written but wrong
    std::uint32_t guardItemsWritten = 0;   // guard items with any Word not the fill pattern
};
ItemTally tally(const kernelsweep::SliceOutcome& outcome, const std::vector<std::uint32_t>& expected);

// A sanitizer option list (a colon-separated value, or null) with option added.
std::string withOption(const char* options, const std::string& option);

// Item i (16 Words) of a Word array.
std::vector<std::uint32_t> itemAt(const std::vector<std::uint32_t>& words, std::size_t i);

}  // namespace sweeptest
