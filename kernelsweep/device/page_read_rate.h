#pragma once
// A device's rate of random page reads, the bound of a search kernel's hash
// rate: a search reads 64 pages of 128 bytes per hash, each picked from the
// Words the last one gave, so its speed is set by how many such reads the
// memory serves per second, not by a sequential copy's bandwidth. A kernel of
// ours follows chains of dependent random page reads over the dataset's own
// buffer; the sequential copy is measured beside it for comparison.

#include <cstdint>
#include <string>

#include "opencl_host/bindings.h"

namespace kernelsweep {

constexpr std::uint32_t kPagesPerHash = 64;

struct PageReadRate {
    std::uint64_t pages = 0;  // pages read
    double seconds = 0;       // the launches' kernel time

    double pagesPerSecond() const { return seconds > 0 ? static_cast<double>(pages) / seconds : 0; }
    // The hash rate a search kernel can reach at most on this memory.
    double hashBound() const { return pagesPerSecond() / kPagesPerHash; }
};

// Random page reads over `pages` pages of buffer: workItems chains of
// readsPerItem reads each, best of `launches` launches. queue must profile.
bool measurePageReads(const cl::Context& context, const cl::Device& device, const cl::CommandQueue& queue,
                      const cl::Buffer& buffer, std::uint32_t pages, std::uint64_t workItems,
                      std::uint32_t readsPerItem, unsigned launches, PageReadRate& rate, std::string& error);

// A sequential copy of `pages` pages from buffer into a buffer of its own:
// the pages copied and the kernel time, best of `launches`.
bool measureSequentialCopy(const cl::Context& context, const cl::Device& device, const cl::CommandQueue& queue,
                           const cl::Buffer& buffer, std::uint32_t pages, unsigned launches, PageReadRate& rate,
                           std::string& error);

}  // namespace kernelsweep
