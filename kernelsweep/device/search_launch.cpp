/*
 * Holds one device's dataset, header and own kernels, and runs Search launches on them.
 * makeDataset allocates the dataset buffer, and one of three paths fills it: a host upload, the
 * synthetic fill kernel, or a user's dataset kernel working from the Cache. Each path sets pages_
 * only after it succeeds, and setHeader puts the header in a buffer of its own. launch needs both
 * buffers. It makes a fresh found buffer for each call, binds the arguments in a fixed order,
 * waits for the kernel, and reads back the whole found buffer along with the profiled time.
 */
#include "kernelsweep/device/search_launch.h"

#include <algorithm>

#include "opencl_host/program_build.h"
#include "opencl_host/status_name.h"

namespace kernelsweep {
namespace {

using opencl_host::failedCall;

// A page is 128 bytes, or 32 Words, and an item is 64 bytes, so each page holds two items; that is
// why pages_ is set to itemCount / 2 below.
constexpr std::uint64_t kPageBytes = 128;
constexpr std::uint64_t kItemBytes = 64;
// Global sizes are rounded up to a multiple of this work-group size, and SyntheticPages returns
// early for any page past the end.
constexpr std::uint32_t kFillLocalSize = 64;
constexpr std::uint64_t kFillPagesPerLaunch = std::uint64_t{1} << 20;  // 128 MiB per launch

}  // namespace

// The guard is kFoundGuardWords plus two Words per work-item, capped at kFoundGuardEntries
// entries. For example, globalSize 1000 gives 256 + 2000 = 2256 Words, and any globalSize above
// 2^20 gives 256 + 2^21.
std::size_t foundGuardWords(std::uint64_t globalSize) {
    return kFoundGuardWords + 2 * static_cast<std::size_t>(std::min(globalSize, kFoundGuardEntries));
}

// The source is a function-local static, built on first call, so every caller gets a reference to
// the same string.
const std::string& ownKernelsSource() {
    static const std::string source = R"CL(
/* The synthetic dataset: Word w of page p is SplitMix64's output at counter
 * p * 16 + w / 2 + 1, its low half for even w and its high half for odd w,
 * the same Words the host's check reads. One page per work-item. */
kernel void SyntheticPages(global uint* dataset, uint firstPage, uint pages)
{
    const ulong page = (ulong)firstPage + get_global_id(0);
    if (page >= pages) {
        return;
    }
    global uint* out = dataset + page * 32;
    for (uint pair = 0; pair < 16; ++pair) {
        ulong z = (page * 16 + pair + 1) * 0x9E3779B97F4A7C15UL;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9UL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBUL;
        z ^= z >> 31;
        out[2 * pair] = (uint)z;
        out[2 * pair + 1] = (uint)(z >> 32);
    }
}

/* Random page reads as a search makes them: each work-item follows a chain
 * of `reads` pages, the next one picked from the Words just read, so that a
 * read cannot start before the one it depends on ends; the whole page of 128
 * bytes is folded in. */
kernel void PageReads(global const uint16* data, uint pages, uint reads, global uint* sink)
{
    uint acc = (uint)get_global_id(0) * 0x9E3779B9u + 1u;
    for (uint r = 0; r < reads; ++r) {
        const ulong p = (ulong)((acc * 0x01000193u ^ r) % pages);
        const uint16 a = data[2 * p];
        const uint16 b = data[2 * p + 1];
        const uint16 m = a ^ b;
        const uint8 h = m.lo ^ m.hi;
        const uint4 q = h.lo ^ h.hi;
        acc = (acc * 0x01000193u) ^ q.x ^ q.y ^ q.z ^ q.w;
    }
    sink[get_global_id(0)] = acc;
}

/* A sequential copy, for a bandwidth to set the random reads beside. */
kernel void CopyPages(global const uint16* in, global uint16* out)
{
    out[get_global_id(0)] = in[get_global_id(0)];
}
)CL";
    return source;
}

bool buildOwnKernels(const cl::Context& context, const cl::Device& device, cl::Program& program, std::string& error) {
    const std::string& source = ownKernelsSource();
    cl_int status = CL_SUCCESS;
    cl::Program built(context, cl::Program::Sources{{source.c_str(), source.size()}}, &status);
    // The build runs only if creating the program succeeded, and a failure at either step is
    // reported under clBuildProgram with its status.
    if (status == CL_SUCCESS) status = opencl_host::buildForDevice(built, device, "-cl-std=CL1.2");
    if (status != CL_SUCCESS) {
        error = failedCall("clBuildProgram (kernelsweep's own kernels)", status);
        return false;
    }
    // The caller's program is replaced only on success and is left untouched on failure.
    program = built;
    return true;
}

SearchDevice::SearchDevice(cl::Context context, cl::Device device, cl::CommandQueue queue)
    : context_(std::move(context)), device_(std::move(device)), queue_(std::move(queue)) {}

bool SearchDevice::makeDataset(std::uint64_t bytes, std::string& error) {
    // The old buffer and page count are cleared first, so a failed allocation leaves no dataset
    // instead of a stale one, and launch then refuses to run.
    dataset_ = cl::Buffer();
    pages_ = 0;
    cl_int status = CL_SUCCESS;
    cl::Buffer buffer(context_, CL_MEM_READ_WRITE, static_cast<std::size_t>(bytes), nullptr, &status);
    if (status != CL_SUCCESS) {
        error = failedCall("clCreateBuffer (dataset of " + std::to_string(bytes) + " bytes)", status);
        return false;
    }
    dataset_ = buffer;
    return true;
}

bool SearchDevice::uploadDataset(const std::uint32_t* items, std::uint64_t itemCount, std::string& error) {
    if (!makeDataset(itemCount * kItemBytes, error)) return false;
    const cl_int status =
        queue_.enqueueWriteBuffer(dataset_, CL_TRUE, 0, static_cast<std::size_t>(itemCount * kItemBytes), items);
    if (status != CL_SUCCESS) {
        error = failedCall("clEnqueueWriteBuffer (dataset)", status);
        return false;
    }
    // An odd itemCount drops the last item from pages_: 5 items give 2 pages, and readDataset and
    // the kernels never see the fifth.
    pages_ = static_cast<std::uint32_t>(itemCount / 2);
    return true;
}

bool SearchDevice::fillSyntheticDataset(std::uint32_t pages, std::string& error) {
    // A null handle means the program was never built, so the build happens on the first fill
    // only.
    if (!ownProgram_() && !buildOwnKernels(context_, device_, ownProgram_, error)) return false;
    if (!makeDataset(std::uint64_t{pages} * kPageBytes, error)) return false;
    cl_int status = CL_SUCCESS;
    cl::Kernel fill = opencl_host::createKernel(ownProgram_, "SyntheticPages", status);
    // The fill runs in chunks of 2^20 pages, each passing its first page. For example, pages = 100
    // gives a single launch with count 100 and global 128, and work-items 100 to 127 return at the
    // kernel's page check.
    for (std::uint64_t first = 0; status == CL_SUCCESS && first < pages; first += kFillPagesPerLaunch) {
        const std::uint64_t count = std::min<std::uint64_t>(kFillPagesPerLaunch, pages - first);
        const std::uint64_t global = (count + kFillLocalSize - 1) / kFillLocalSize * kFillLocalSize;
        // The third argument is the total page count, not the chunk's count, because the kernel
        // compares the absolute page number against it.
        if ((status = fill.setArg(0, dataset_)) != CL_SUCCESS ||
            (status = fill.setArg(1, static_cast<cl_uint>(first))) != CL_SUCCESS ||
            (status = fill.setArg(2, cl_uint{pages})) != CL_SUCCESS)
            break;
        status = queue_.enqueueNDRangeKernel(fill, cl::NullRange, cl::NDRange(static_cast<std::size_t>(global)),
                                             cl::NDRange(kFillLocalSize));
    }
    // finish waits for every chunk, and on any failure the partly filled buffer is dropped so it
    // cannot be launched against.
    if (status == CL_SUCCESS) status = queue_.finish();
    if (status != CL_SUCCESS) {
        error = failedCall("the synthetic dataset's fill", status);
        dataset_ = cl::Buffer();
        return false;
    }
    pages_ = pages;
    return true;
}

bool SearchDevice::buildDataset(cl::Kernel& datasetKernel, const std::vector<std::uint8_t>& cache,
                                std::uint64_t itemCount, std::string& error) {
    if (!makeDataset(itemCount * kItemBytes, error)) return false;
    cl_int status = CL_SUCCESS;
    cl::Buffer cacheBuffer(context_, CL_MEM_READ_ONLY, cache.size(), nullptr, &status);
    if (status == CL_SUCCESS) status = queue_.enqueueWriteBuffer(cacheBuffer, CL_TRUE, 0, cache.size(), cache.data());
    // The arguments follow the item contract's order: Cache buffer, result, the Cache's item count
    // (its bytes divided by 64), itemCount, and a startIndex of 0.
    if (status == CL_SUCCESS && (status = datasetKernel.setArg(0, cacheBuffer)) == CL_SUCCESS &&
        (status = datasetKernel.setArg(1, dataset_)) == CL_SUCCESS &&
        (status = datasetKernel.setArg(2, static_cast<cl_uint>(cache.size() / kItemBytes))) == CL_SUCCESS &&
        (status = datasetKernel.setArg(3, static_cast<cl_uint>(itemCount))) == CL_SUCCESS &&
        (status = datasetKernel.setArg(4, cl_uint{0})) == CL_SUCCESS) {
        // A single launch covers every item, rounded up to a multiple of 64; for example, 1000
        // items give a global size of 1024.
        const std::uint64_t global = (itemCount + kFillLocalSize - 1) / kFillLocalSize * kFillLocalSize;
        status = queue_.enqueueNDRangeKernel(datasetKernel, cl::NullRange, cl::NDRange(static_cast<std::size_t>(global)),
                                             cl::NDRange(kFillLocalSize));
    }
    if (status == CL_SUCCESS) status = queue_.finish();
    if (status != CL_SUCCESS) {
        error = failedCall("the dataset kernel's build of the dataset", status);
        dataset_ = cl::Buffer();
        return false;
    }
    pages_ = static_cast<std::uint32_t>(itemCount / 2);
    return true;
}

bool SearchDevice::readDataset(std::vector<std::uint32_t>& words, std::string& error) {
    // The read covers pages_ * 32 Words, so after an upload with an odd item count the last item
    // is not read back.
    words.assign(static_cast<std::size_t>(pages_) * 32, 0);
    const cl_int status = queue_.enqueueReadBuffer(dataset_, CL_TRUE, 0, words.size() * sizeof(std::uint32_t), words.data());
    if (status != CL_SUCCESS) error = failedCall("clEnqueueReadBuffer (dataset)", status);
    return status == CL_SUCCESS;
}

bool SearchDevice::setHeader(const std::array<std::uint8_t, 32>& header, std::string& error) {
    cl_int status = CL_SUCCESS;
    std::array<cl_uint, 8> words{};
    for (std::size_t w = 0; w < words.size(); ++w)
        for (std::size_t b = 0; b < 4; ++b) words[w] |= cl_uint{header[4 * w + b]} << (8 * b);
    cl::Buffer buffer(context_, CL_MEM_READ_ONLY, sizeof words, nullptr, &status);
    if (status == CL_SUCCESS) status = queue_.enqueueWriteBuffer(buffer, CL_TRUE, 0, sizeof words, words.data());
    if (status != CL_SUCCESS) {
        error = failedCall("the header's buffer", status);
        return false;
    }
    // header_ is replaced only once the new buffer holds the header, so a failure keeps the
    // previous one.
    header_ = buffer;
    return true;
}

bool SearchDevice::launch(cl::Kernel& kernel, const SearchLaunchRequest& request, SearchLaunchResult& result,
                          std::string& error) {
    // The call operator yields the raw handle, which is null when no buffer was ever made or the
    // last one was dropped after a failure.
    if (!dataset_() || !header_()) {
        error = "no dataset or header on the device";
        return false;
    }
    // Worked example: capacity 16 and globalSize 4096 give 1 + 32 + 256 + 8192 = 8481 Words.
    const std::size_t words = 1 + 2 * std::size_t{request.capacity} + foundGuardWords(request.globalSize);
    std::vector<cl_uint> initial(words, kFoundFillPattern);
    // found[0] starts at 0, while every entry and guard Word holds the fill pattern, so Words the
    // kernel never wrote still show the pattern when read back.
    initial[0] = 0;
    cl_int status = CL_SUCCESS;
    cl::Buffer found(context_, CL_MEM_READ_WRITE, words * sizeof(cl_uint), nullptr, &status);
    if (status != CL_SUCCESS) {
        error = failedCall("clCreateBuffer (found, " + std::to_string(words * sizeof(cl_uint)) + " bytes)", status);
        return false;
    }
    status = queue_.enqueueWriteBuffer(found, CL_TRUE, 0, words * sizeof(cl_uint), initial.data());
    if (status != CL_SUCCESS) {
        error = failedCall("clEnqueueWriteBuffer (found)", status);
        return false;
    }
    if ((status = kernel.setArg(0, dataset_)) != CL_SUCCESS || (status = kernel.setArg(1, cl_uint{pages_})) != CL_SUCCESS ||
        (status = kernel.setArg(2, header_)) != CL_SUCCESS ||
        (status = kernel.setArg(3, cl_ulong{request.startNonce})) != CL_SUCCESS ||
        (status = kernel.setArg(4, cl_ulong{request.target})) != CL_SUCCESS ||
        (status = kernel.setArg(5, found)) != CL_SUCCESS ||
        (status = kernel.setArg(6, cl_uint{request.capacity})) != CL_SUCCESS) {
        error = failedCall("clSetKernelArg", status);
        return false;
    }
    cl::Event event;
    status = queue_.enqueueNDRangeKernel(kernel, cl::NullRange, cl::NDRange(static_cast<std::size_t>(request.globalSize)),
                                         cl::NDRange(request.localSize), nullptr, &event);
    if (status != CL_SUCCESS) {
        error = failedCall("clEnqueueNDRangeKernel", status);
        return false;
    }
    // The profiling values are read only after finish, when the command has completed.
    if ((status = queue_.finish()) != CL_SUCCESS) {
        error = failedCall("clFinish", status);
        return false;
    }
    // result.seconds is left as it was when profiling answers with an error or the end time
    // precedes the start.
    cl_ulong began = 0, ended = 0;
    if (event.getProfilingInfo(CL_PROFILING_COMMAND_START, &began) == CL_SUCCESS &&
        event.getProfilingInfo(CL_PROFILING_COMMAND_END, &ended) == CL_SUCCESS && ended >= began)
        result.seconds = static_cast<double>(ended - began) * 1e-9;
    // The whole buffer is read back, guard included, so the caller can see writes past capacity.
    result.found.assign(words, 0);
    status = queue_.enqueueReadBuffer(found, CL_TRUE, 0, words * sizeof(cl_uint), result.found.data());
    if (status != CL_SUCCESS) {
        error = failedCall("clEnqueueReadBuffer (found)", status);
        return false;
    }
    return true;
}

}  // namespace kernelsweep
