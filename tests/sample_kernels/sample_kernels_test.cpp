// The sample kernels, built and run on PoCL exactly as the tool builds and launches
// them, against the host reference: every Word of every item must match.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "expected_items.h"
#include "pocl_device.h"

namespace {

constexpr const char* buildOptions = "-cl-std=CL2.0 -Werror";
constexpr std::size_t workGroupSize = 64;
constexpr std::uint32_t untouched = 0xA5A5A5A5u;

// Built once for the whole suite: the first PoCL build of these kernels is slow.
struct SampleProgram {
    std::string error;
    pocl::Session session;
    pocl::BuiltProgram built;
    std::vector<std::uint8_t> cache;
    pocl::Buffer cacheBuffer;
};

SampleProgram& sampleProgram() {
    static SampleProgram* shared = [] {
        auto* p = new SampleProgram;
        p->session = pocl::openSession(p->error);
        if (!p->error.empty()) return p;

        const std::string source = pocl::readFile(SAMPLE_KERNELS_SOURCE);
        if (source.empty()) {
            p->error = "cannot read " SAMPLE_KERNELS_SOURCE;
            return p;
        }
        p->built = pocl::buildProgram(p->session, source, buildOptions);
        if (p->built.status != CL_SUCCESS) {
            p->error = "build failed (status " + std::to_string(p->built.status) + "), log:\n" + p->built.log;
            return p;
        }

        p->cache = expected::testCache();
        cl_int status = CL_SUCCESS;
        p->cacheBuffer.reset(
            clCreateBuffer(p->session.context.get(), CL_MEM_READ_WRITE, p->cache.size(), nullptr, &status));
        if (status == CL_SUCCESS) {
            status = clEnqueueWriteBuffer(p->session.queue.get(), p->cacheBuffer.get(), CL_TRUE, 0, p->cache.size(),
                                          p->cache.data(), 0, nullptr, nullptr);
        }
        if (status != CL_SUCCESS) p->error = "cache upload failed: " + std::to_string(status);
        return p;
    }();
    return *shared;
}

struct Launch {
    const char* name;
    std::uint32_t itemCount;
    std::uint32_t startIndex;
    std::uint32_t itemsToDerive;
};

void PrintTo(const Launch& launch, std::ostream* os) {
    *os << launch.name << " (itemCount " << launch.itemCount << ", startIndex " << launch.startIndex
        << ", itemsToDerive " << launch.itemsToDerive << ")";
}

// The first row is the tool's own launch; the others pin what the kernels promise a
// user who changes the host's numbers.
const Launch launches[] = {
    {"ToolContract", expected::cacheItemCount, 0, 64},
    {"IndicesPastItemCount", expected::cacheItemCount, expected::cacheItemCount - 20, 64},
    {"SingleItemCache", 1, 5, 64},
    {"FewerItemsThanWorkItems", expected::cacheItemCount, 7, 40},
};

// Runs one kernel as the tool does: five arguments, one work-group of 64 work-items,
// the whole result buffer read back. The buffer starts filled with `untouched`.
std::vector<std::uint32_t> runKernel(SampleProgram& p, const char* name, const Launch& launch, std::string& error) {
    std::vector<std::uint32_t> result(expected::reportedItems * expected::itemWords, untouched);
    cl_int status = CL_SUCCESS;
    pocl::Kernel kernel(clCreateKernel(p.built.program.get(), name, &status));
    if (!kernel) {
        error = "clCreateKernel: " + std::to_string(status);
        return {};
    }
    const std::size_t bytes = result.size() * sizeof(std::uint32_t);
    pocl::Buffer resultBuffer(clCreateBuffer(p.session.context.get(), CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, bytes,
                                             result.data(), &status));
    if (!resultBuffer) {
        error = "clCreateBuffer: " + std::to_string(status);
        return {};
    }

    cl_mem cacheHandle = p.cacheBuffer.get();
    cl_mem resultHandle = resultBuffer.get();
    const std::array<cl_int, 5> argStatus = {
        clSetKernelArg(kernel.get(), 0, sizeof cacheHandle, &cacheHandle),
        clSetKernelArg(kernel.get(), 1, sizeof resultHandle, &resultHandle),
        clSetKernelArg(kernel.get(), 2, sizeof launch.itemCount, &launch.itemCount),
        clSetKernelArg(kernel.get(), 3, sizeof launch.itemsToDerive, &launch.itemsToDerive),
        clSetKernelArg(kernel.get(), 4, sizeof launch.startIndex, &launch.startIndex),
    };
    for (std::size_t i = 0; i < argStatus.size(); ++i) {
        if (argStatus[i] != CL_SUCCESS) {
            error = "clSetKernelArg " + std::to_string(i) + ": " + std::to_string(argStatus[i]);
            return {};
        }
    }

    cl_command_queue queue = p.session.queue.get();
    status =
        clEnqueueNDRangeKernel(queue, kernel.get(), 1, nullptr, &workGroupSize, &workGroupSize, 0, nullptr, nullptr);
    if (status == CL_SUCCESS) status = clFinish(queue);
    if (status == CL_SUCCESS) {
        status = clEnqueueReadBuffer(queue, resultBuffer.get(), CL_TRUE, 0, bytes, result.data(), 0, nullptr, nullptr);
    }
    if (status != CL_SUCCESS) error = "launch or read-back: " + std::to_string(status);
    return result;
}

class SampleKernel : public ::testing::TestWithParam<std::tuple<const char*, Launch>> {};

TEST_P(SampleKernel, WritesTheHostReferenceItems) {
    const auto& [kernelName, launch] = GetParam();
    SampleProgram& p = sampleProgram();
    ASSERT_TRUE(p.error.empty()) << p.error;

    std::string error;
    const std::vector<std::uint32_t> result = runKernel(p, kernelName, launch, error);
    ASSERT_TRUE(error.empty()) << kernelName << ": " << error;

    const std::vector<std::uint32_t> reference =
        expected::datasetItems(p.cache, launch.itemCount, launch.startIndex, launch.itemsToDerive);
    for (std::uint32_t item = 0; item < expected::reportedItems; ++item) {
        for (std::uint32_t w = 0; w < expected::itemWords; ++w) {
            const std::size_t at = std::size_t{item} * expected::itemWords + w;
            const std::uint32_t want = item < launch.itemsToDerive ? reference[at] : untouched;
            ASSERT_EQ(result[at], want) << kernelName << " item " << item << " Word " << w
                                        << (item < launch.itemsToDerive
                                                ? " (dataset item " + std::to_string(launch.startIndex + item) + ")"
                                                : " (beyond itemsToDerive: must stay unwritten)");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OnPocl, SampleKernel,
                         ::testing::Combine(::testing::Values("Init1", "Init2"), ::testing::ValuesIn(launches)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
