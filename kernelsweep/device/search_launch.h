#pragma once
// In a worker: Search kernels on one device. The dataset goes to the device
// once (uploaded from the host's items, or filled with synthetic pages by a
// kernel of ours on the device itself, so that no host holds a copy), the
// header sits in a constant buffer, and each launch gets a found buffer of
// found[0] = 0, entries of a fill pattern and a guard after them, read back
// whole after the launch.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "opencl_host/bindings.h"

namespace kernelsweep {

// What the found buffer's entries and guard hold before each launch. A nonce
// of two such Words is read as an entry never written.
constexpr std::uint32_t kFoundFillPattern = 0xA5C35A3Cu;

// Words of guard after found[2 * capacity], at least: room for a kernel that
// stores entries past capacity to show it. A launch's guard also holds an
// entry for each of its work-items (up to kFoundGuardEntries), so that such a
// kernel writes into the guard, not past the buffer, even where every nonce
// solves.
constexpr std::uint32_t kFoundGuardWords = 256;
constexpr std::uint64_t kFoundGuardEntries = std::uint64_t{1} << 20;

// The guard's Words for a launch of globalSize work-items.
std::size_t foundGuardWords(std::uint64_t globalSize);

struct SearchLaunchRequest {
    std::uint64_t startNonce = 0;
    std::uint64_t globalSize = 0;  // a multiple of localSize
    std::uint32_t localSize = 64;
    std::uint64_t target = 0;
    std::uint32_t capacity = 0;
};

struct SearchLaunchResult {
    std::vector<std::uint32_t> found;  // 1 + 2 * capacity + foundGuardWords(globalSize) Words
    double seconds = 0;                // the launch's kernel time from its profiling events
};

class SearchDevice {
  public:
    // queue must profile (the launches are timed).
    SearchDevice(cl::Context context, cl::Device device, cl::CommandQueue queue);

    // The dataset from the host: itemCount items of 16 Words.
    bool uploadDataset(const std::uint32_t* items, std::uint64_t itemCount, std::string& error);
    // The dataset as `pages` synthetic pages, made on the device.
    bool fillSyntheticDataset(std::uint32_t pages, std::string& error);
    // The dataset of itemCount items built on the device by a dataset kernel
    // under the item contract (Cache, result, itemCount, itemsToDerive,
    // startIndex 0) in one launch of work-groups of 64, from the Cache's bytes.
    bool buildDataset(cl::Kernel& datasetKernel, const std::vector<std::uint8_t>& cache, std::uint64_t itemCount,
                      std::string& error);
    // The dataset's Words read back.
    bool readDataset(std::vector<std::uint32_t>& words, std::string& error);

    bool setHeader(const std::array<std::uint8_t, 32>& header, std::string& error);

    // One launch of kernel under the contract. Fails with the call and status.
    bool launch(cl::Kernel& kernel, const SearchLaunchRequest& request, SearchLaunchResult& result, std::string& error);

    std::uint32_t pages() const { return pages_; }
    const cl::Buffer& dataset() const { return dataset_; }
    const cl::Context& context() const { return context_; }
    const cl::CommandQueue& queue() const { return queue_; }
    const cl::Device& device() const { return device_; }

  private:
    bool makeDataset(std::uint64_t bytes, std::string& error);

    cl::Context context_;
    cl::Device device_;
    cl::CommandQueue queue_;
    cl::Program ownProgram_;  // the fill kernel, built on first use
    cl::Buffer dataset_;
    cl::Buffer header_;
    std::uint32_t pages_ = 0;
};

// The kernels of ours that run beside a user's: the synthetic page fill, and
// the page-read probe of pageReadRate. OpenCL C.
const std::string& ownKernelsSource();

// Builds ownKernelsSource for device in context (once per caller).
bool buildOwnKernels(const cl::Context& context, const cl::Device& device, cl::Program& program, std::string& error);

}  // namespace kernelsweep
