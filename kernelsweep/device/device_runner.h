#pragma once
// In a worker: one device's context, profiling queue, built program and
// kernels, the Cache on the device, and the slices over ranges of items.

#include <functional>
#include <memory>
#include <vector>

#include "kernelsweep/device/search_launch.h"
#include "kernelsweep/device/worker_messages.h"
#include "kernelsweep/sweep_types.h"
#include "opencl_host/bindings.h"

namespace kernelsweep {

// The Word the result buffer holds before each launch, where a kernel has
// written nothing. No real item is made of it.
constexpr std::uint32_t kFillPattern = 0x5A5A5A5Au;

// Items of pattern after the Cache in its buffer. A kernel that reads a little
// past the Cache (a seed Item not taken modulo itemCount, in a range just past
// the Cache's end) then reads defined data, the same on every device, and its
// items come out wrong instead of the read hitting whatever memory follows.
constexpr std::uint32_t kCacheTailItems = 4096;
constexpr std::uint32_t kCacheTailPattern = 0xC3C3C3C3u;

class DeviceRunner {
  public:
    // Makes the context and queue for device, builds hello's source and
    // creates its kernels. On failure returns null with the reason in report.
    static std::unique_ptr<DeviceRunner> prepare(const cl::Device& device, const DeviceInfo& info,
                                                 const WorkerHello& hello, SetupReport& report);

    // The kernels' figures, in the order of the hello's kernel names.
    const std::vector<KernelFigures>& kernelFigures() const { return kernelFigures_; }

    // Whether the build left some kernel's Cache address space unanswered
    // (argument information is kept only by builds with -cl-kernel-arg-info)
    // where the answer can matter: a Cache of the sweep may not fit the
    // device's constant buffer, or the device does not say how much it holds.
    bool wantsCacheSpaces(std::uint64_t largestCacheBytes) const;

    // Takes the Cache address spaces of cacheSpacesOfArgInfoBuild for the
    // kernels whose own build gave none.
    void takeCacheSpaces(const std::vector<KernelFigures>& answer);

    // Builds hello's source again with -cl-kernel-arg-info in a context of its
    // own, only to ask each kernel's Cache address space; nothing of it runs.
    // Spaces stay unknown where the build or a query fails. Called in a helper
    // process of its own, so that the worker that runs the kernels is the same
    // whether or not the question was asked (a kernel that writes outside its
    // buffers meets the same process memory).
    static std::vector<KernelFigures> cacheSpacesOfArgInfoBuild(const cl::Device& device, const WorkerHello& hello);

    // Runs request: uploads its Cache when it carries one, then launches the
    // range in as many launches as the device's memory needs. beforeStep is
    // called before every step that may take long (upload, warm-up, each
    // launch) with how far the slice is.
    SliceOutcome run(const SliceMessage& request, const std::function<void(const SliceProgress&)>& beforeStep);

    // One Search launch: takes the dataset when the message carries it (its
    // items, or a synthetic fill on the device), then launches the kernel in
    // the message's slot under the search contract and reads its found buffer
    // back; measures the page-read rate over the dataset when asked.
    SearchFoundMessage runSearch(const SearchLaunchMessage& request, const std::function<void()>& beforeStep);

    // Whether a slice failed where the device may have lost the context (waiting
    // for a launch, or reading its results): no later slice should use it.
    bool contextInDoubt() const { return contextInDoubt_; }

  private:
    DeviceRunner() = default;
    bool uploadCache(const std::vector<std::uint8_t>& bytes, std::string& error);

    cl::Device device_;
    DeviceInfo info_;
    cl::Context context_;
    cl::CommandQueue queue_;
    cl::Program program_;
    std::vector<cl::Kernel> kernels_;
    std::vector<KernelFigures> kernelFigures_;
    cl::Buffer cache_;
    std::uint64_t cacheBytes_ = 0;
    std::uint32_t cacheItems_ = 0;
    bool contextInDoubt_ = false;
    std::unique_ptr<SearchDevice> search_;
};

}  // namespace kernelsweep
