// The sample Search kernel, built on PoCL with the tool's options and launched
// as the contract says, against the host's search: the solution set exactly,
// the count beyond the capacity, and nothing written past the entries.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cachegen/generated_cache.h"
#include "pocl_device.h"
#include "refhash/derived_dataset.h"
#include "refhash/search_hash.h"
#include "refhash/search_solutions.h"

namespace {

constexpr const char* buildOptions = "-cl-std=CL2.0 -Werror";
constexpr std::uint32_t kGuard = 0xA5A5A5A5u;
constexpr std::uint64_t kTop = ~std::uint64_t{0};
constexpr std::uint32_t kDatasetItems = 2 * 1021;  // a prime page count

// Built once, with the dataset uploaded: PoCL's first build is slow.
struct SearchProgram {
    std::string error;
    pocl::Session session;
    pocl::BuiltProgram built;
    refhash::DerivedDataset dataset;
    pocl::Buffer datasetBuffer;
};

SearchProgram& searchProgram() {
    static SearchProgram* shared = [] {
        auto* p = new SearchProgram;
        p->session = pocl::openSession(p->error);
        if (!p->error.empty()) return p;
        const std::string source = pocl::readFile(SEARCH_KERNEL_SOURCE);
        if (source.empty()) {
            p->error = "cannot read " SEARCH_KERNEL_SOURCE;
            return p;
        }
        p->built = pocl::buildProgram(p->session, source, buildOptions);
        if (p->built.status != CL_SUCCESS) {
            p->error = "build failed (status " + std::to_string(p->built.status) + "), log:\n" + p->built.log;
            return p;
        }
        std::vector<std::uint8_t> cache(std::size_t{cachegen::kGeneratedCacheItems} * 64);
        cachegen::fillGeneratedCache(cache.data(), cachegen::kGeneratedCacheItems);
        p->dataset = refhash::DerivedDataset::derive(cache.data(), cachegen::kGeneratedCacheItems, kDatasetItems);
        cl_int status = CL_SUCCESS;
        p->datasetBuffer.reset(clCreateBuffer(p->session.context.get(), CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR,
                                              std::size_t{kDatasetItems} * 64,
                                              const_cast<std::uint32_t*>(p->dataset.items()), &status));
        if (status != CL_SUCCESS) p->error = "dataset upload failed: " + std::to_string(status);
        return p;
    }();
    return *shared;
}

struct Launch {
    std::uint64_t start;
    std::uint32_t count;  // the global size, a multiple of 64
    std::uint64_t target;
    std::uint32_t capacity;
};

// found[0], then the entries and a guard zone after them, all read back.
std::vector<std::uint32_t> runSearch(SearchProgram& p, const refhash::SearchHeader& header, const Launch& launch,
                                     std::string& error) {
    const std::size_t foundWords = 1 + 2 * std::size_t{launch.capacity} + 64;
    std::vector<std::uint32_t> found(foundWords, kGuard);
    found[0] = 0;
    std::array<std::uint32_t, 8> headerWords;
    std::memcpy(headerWords.data(), header.data(), 32);
    cl_int status = CL_SUCCESS;
    const cl_context context = p.session.context.get();
    pocl::Buffer headerBuffer(clCreateBuffer(context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, 32,
                                             headerWords.data(), &status));
    pocl::Buffer foundBuffer(clCreateBuffer(context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR,
                                            foundWords * 4, found.data(), &status));
    pocl::Kernel kernel(clCreateKernel(p.built.program.get(), "Search", &status));
    if (!headerBuffer || !foundBuffer || !kernel) {
        error = "buffers or kernel: " + std::to_string(status);
        return {};
    }
    const cl_mem datasetHandle = p.datasetBuffer.get(), headerHandle = headerBuffer.get(),
                 foundHandle = foundBuffer.get();
    const cl_uint pages = kDatasetItems / 2;
    const cl_ulong start = launch.start, target = launch.target;
    const cl_uint capacity = launch.capacity;
    const cl_int argStatus[] = {
        clSetKernelArg(kernel.get(), 0, sizeof datasetHandle, &datasetHandle),
        clSetKernelArg(kernel.get(), 1, sizeof pages, &pages),
        clSetKernelArg(kernel.get(), 2, sizeof headerHandle, &headerHandle),
        clSetKernelArg(kernel.get(), 3, sizeof start, &start),
        clSetKernelArg(kernel.get(), 4, sizeof target, &target),
        clSetKernelArg(kernel.get(), 5, sizeof foundHandle, &foundHandle),
        clSetKernelArg(kernel.get(), 6, sizeof capacity, &capacity),
    };
    for (cl_int s : argStatus) {
        if (s != CL_SUCCESS) {
            error = "clSetKernelArg: " + std::to_string(s);
            return {};
        }
    }
    const std::size_t global = launch.count, local = 64;
    const cl_command_queue queue = p.session.queue.get();
    status = clEnqueueNDRangeKernel(queue, kernel.get(), 1, nullptr, &global, &local, 0, nullptr, nullptr);
    if (status == CL_SUCCESS)
        status = clEnqueueReadBuffer(queue, foundBuffer.get(), CL_TRUE, 0, foundWords * 4, found.data(), 0, nullptr,
                                     nullptr);
    if (status != CL_SUCCESS) error = "launch or read-back: " + std::to_string(status);
    return found;
}

std::vector<std::uint64_t> entries(const std::vector<std::uint32_t>& found, std::uint32_t stored) {
    std::vector<std::uint64_t> nonces;
    for (std::uint32_t k = 0; k < stored; ++k)
        nonces.push_back(std::uint64_t{found[1 + 2 * k]} | std::uint64_t{found[2 + 2 * k]} << 32);
    std::sort(nonces.begin(), nonces.end());
    return nonces;
}

void expectGuardUntouched(const std::vector<std::uint32_t>& found, std::uint32_t capacity) {
    for (std::size_t i = 1 + 2 * std::size_t{capacity}; i < found.size(); ++i)
        ASSERT_EQ(found[i], kGuard) << "Word " << i << " written past the " << capacity << " entries";
}

// Every byte different, so that a swapped Word or byte of the header shows.
refhash::SearchHeader distinctHeader() {
    refhash::SearchHeader header;
    for (unsigned i = 0; i < 32; ++i)
        header[i] = static_cast<std::uint8_t>(0x3C + 11 * i);
    return header;
}

// Targets on the heads of the host's results, over nonces crossing 2^32 and
// with the high Word set: the solutions must be exactly the host's, the
// nonce whose head equals the target among them.
TEST(SampleSearchKernel, FindsExactlyTheHostsSolutions) {
    SearchProgram& p = searchProgram();
    ASSERT_TRUE(p.error.empty()) << p.error;
    const refhash::SearchHeader header = distinctHeader();
    for (std::uint64_t start : {0xFFFFFFFFull - 200, 0xFEDCBA9800000000ull}) {
        const std::uint32_t count = 512;
        std::vector<refhash::SearchResult> results(count);
        refhash::searchNonces(p.dataset.view(), header, start, count, results.data());
        std::vector<std::uint64_t> heads;
        for (const refhash::SearchResult& result : results)
            heads.push_back(refhash::hashHead(result.finalHash));
        std::sort(heads.begin(), heads.end());

        for (std::uint64_t target : {heads[0], heads[7], heads[7] - 1}) {
            SCOPED_TRACE("start " + std::to_string(start) + ", target " + std::to_string(target));
            std::vector<std::uint64_t> want;
            for (const refhash::Solution& s : refhash::findSolutions(p.dataset.view(), header, start, count, target))
                want.push_back(s.nonce);
            std::string error;
            const std::vector<std::uint32_t> found = runSearch(p, header, Launch{start, count, target, 16}, error);
            ASSERT_TRUE(error.empty()) << error;
            ASSERT_EQ(found[0], want.size());
            EXPECT_EQ(entries(found, found[0]), want);
            expectGuardUntouched(found, 16);
        }
    }
}

// At the largest target every nonce solves: the count goes past the
// capacity, the stored entries are distinct nonces of the launch, and
// nothing lands after them.
TEST(SampleSearchKernel, CountsPastTheCapacityAndStoresOnlyWhatFits) {
    SearchProgram& p = searchProgram();
    ASSERT_TRUE(p.error.empty()) << p.error;
    const Launch launch{0xFFFFFFFFull - 100, 256, kTop, 10};
    std::string error;
    const std::vector<std::uint32_t> found = runSearch(p, distinctHeader(), launch, error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(found[0], launch.count);
    const std::vector<std::uint64_t> stored = entries(found, launch.capacity);
    EXPECT_EQ(std::adjacent_find(stored.begin(), stored.end()), stored.end()) << "a nonce stored twice";
    for (std::uint64_t nonce : stored)
        EXPECT_TRUE(nonce >= launch.start && nonce - launch.start < launch.count) << nonce;
    expectGuardUntouched(found, launch.capacity);
}

}  // namespace
