#include "kernelsweep/device/device_runner.h"

#include <algorithm>
#include <chrono>

#include "kernelsweep/device/launch_plan.h"
#include "kernelsweep/device/page_read_rate.h"
#include "kernelsweep/device/setup_hints.h"
#include "kernelsweep/limits/kernel_contract.h"
#include "kernelsweep/limits/kernel_limits.h"
#include "opencl_host/program_build.h"
#include "opencl_host/status_name.h"
#include "refhash/dataset_item.h"

namespace kernelsweep {
namespace {

using opencl_host::failedCall;

using refhash::kItemBytes;
using refhash::kItemWords;

// Items of a warm-up launch: enough work-groups to reach every compute unit,
// little time next to the timed launches.
constexpr std::uint32_t kWarmUpItems = 4096;

bool askKernelFigures(const cl::Kernel& kernel, const cl::Device& device, KernelFigures& figures,
                      std::string& failure) {
    cl_int status = CL_SUCCESS;
    figures.privateMemBytes = kernel.getWorkGroupInfo<CL_KERNEL_PRIVATE_MEM_SIZE>(device, &status);
    if (status == CL_SUCCESS)
        figures.localMemBytes = kernel.getWorkGroupInfo<CL_KERNEL_LOCAL_MEM_SIZE>(device, &status);
    if (status == CL_SUCCESS) {
        figures.preferredMultiple =
            kernel.getWorkGroupInfo<CL_KERNEL_PREFERRED_WORK_GROUP_SIZE_MULTIPLE>(device, &status);
    }
    if (status == CL_SUCCESS)
        figures.maxWorkGroupSize = kernel.getWorkGroupInfo<CL_KERNEL_WORK_GROUP_SIZE>(device, &status);
    if (status == CL_SUCCESS) {
        // All zeros when the kernel declares no reqd_work_group_size; launches here are one-dimensional.
        const auto declared = kernel.getWorkGroupInfo<CL_KERNEL_COMPILE_WORK_GROUP_SIZE>(device, &status);
        if (status == CL_SUCCESS) figures.requiredWorkGroupSize = declared[0];
    }
    if (status != CL_SUCCESS) failure = failedCall("clGetKernelWorkGroupInfo", status);
    return status == CL_SUCCESS;
}

CacheSpace spaceOf(cl_kernel_arg_address_qualifier qualifier) {
    switch (qualifier) {
        case CL_KERNEL_ARG_ADDRESS_GLOBAL:
            return CacheSpace::global;
        case CL_KERNEL_ARG_ADDRESS_CONSTANT:
            return CacheSpace::constant;
        default:
            return CacheSpace::other;
    }
}

// The address space of each kernel's argument 0, where the implementation
// answers for these kernels; CL_KERNEL_ARG_INFO_NOT_AVAILABLE (or any other
// failure) leaves it unknown.
void askCacheSpaces(const std::vector<cl::Kernel>& kernels, std::vector<KernelFigures>& figures) {
    for (std::size_t k = 0; k < kernels.size(); ++k) {
        cl_int status = CL_SUCCESS;
        const cl_kernel_arg_address_qualifier qualifier =
            kernels[k].getArgInfo<CL_KERNEL_ARG_ADDRESS_QUALIFIER>(0, &status);
        if (status == CL_SUCCESS) figures[k].cacheSpace = spaceOf(qualifier);
    }
}

// Whether it can matter on this device that a kernel takes the Cache as
// __constant: the device's constant buffers may be smaller than the sweep's
// largest Cache with its tail (an unknown largest Cache may be any size), or
// the device does not say, which the run lines of __constant kernels tell.
bool cacheSpaceMatters(const DeviceInfo& info, std::uint64_t largestCacheBytes) {
    if (info.maxConstantBytes == 0) return true;
    return largestCacheBytes == 0 || largestCacheBytes + kCacheTailItems * kItemBytes > info.maxConstantBytes;
}

// The statuses with which a device refuses a launch it has no resources for.
bool refusedForResources(cl_int status) {
    return status == CL_OUT_OF_RESOURCES || status == CL_INVALID_WORK_GROUP_SIZE ||
           status == CL_MEM_OBJECT_ALLOCATION_FAILURE;
}

// Kernel time from the launch's profiling events; the host's wall time around
// the launch when the device gives no profiling figures.
double launchSeconds(const cl::Event& event, double wallSeconds) {
    cl_int startStatus = CL_SUCCESS;
    cl_int endStatus = CL_SUCCESS;
    const cl_ulong start = event.getProfilingInfo<CL_PROFILING_COMMAND_START>(&startStatus);
    const cl_ulong end = event.getProfilingInfo<CL_PROFILING_COMMAND_END>(&endStatus);
    if (startStatus != CL_SUCCESS || endStatus != CL_SUCCESS || end < start) return wallSeconds;
    return static_cast<double>(end - start) * 1e-9;
}

ArgumentSpace argumentSpace(cl_kernel_arg_address_qualifier qualifier) {
    switch (qualifier) {
        case CL_KERNEL_ARG_ADDRESS_GLOBAL:
            return ArgumentSpace::global;
        case CL_KERNEL_ARG_ADDRESS_CONSTANT:
            return ArgumentSpace::constant;
        case CL_KERNEL_ARG_ADDRESS_LOCAL:
            return ArgumentSpace::local;
        default:
            return ArgumentSpace::value;
    }
}

// The kernel's declared arguments: their types, spaces and names where the
// implementation reports them (a program built with -cl-kernel-arg-info, or
// one that always keeps them), and, where no type tells it, whether
// clSetKernelArg takes what the host passes there: a memory object for a
// buffer, a number of the contract's size otherwise.
// Every argument is set again before each launch, so the probe leaves nothing behind.
bool declaredArguments(cl::Kernel& kernel, const KernelContract& contract, std::vector<DeclaredArgument>& declared,
                       std::string& failure) {
    cl_int status = CL_SUCCESS;
    const cl_uint count = kernel.getInfo<CL_KERNEL_NUM_ARGS>(&status);
    if (status != CL_SUCCESS) {
        failure = failedCall("clGetKernelInfo (CL_KERNEL_NUM_ARGS)", status);
        return false;
    }
    declared.assign(count, DeclaredArgument{});
    for (cl_uint i = 0; i < count; ++i) {
        DeclaredArgument& argument = declared[i];
        cl_int typeStatus = CL_SUCCESS, spaceStatus = CL_SUCCESS, nameStatus = CL_SUCCESS;
        std::string type = kernel.getArgInfo<CL_KERNEL_ARG_TYPE_NAME>(i, &typeStatus);
        const cl_kernel_arg_address_qualifier space = kernel.getArgInfo<CL_KERNEL_ARG_ADDRESS_QUALIFIER>(i, &spaceStatus);
        std::string name = kernel.getArgInfo<CL_KERNEL_ARG_NAME>(i, &nameStatus);
        while (!type.empty() && type.back() == '\0') type.pop_back();
        while (!name.empty() && name.back() == '\0') name.pop_back();
        if (typeStatus == CL_SUCCESS && spaceStatus == CL_SUCCESS) {
            argument.type = type;
            argument.space = argumentSpace(space);
        }
        if (nameStatus == CL_SUCCESS) argument.name = name;
        if (i >= contract.arguments.size()) continue;
        // A reported type tells the size, unless it is a name the table does not know (a typedef).
        const ContractArgument& want = contract.arguments[i];
        if (argument.type && (want.space != ArgumentSpace::value || openclTypeBytes(*argument.type) != 0)) continue;
        const cl_ulong zero = 0;
        const cl_int taken = want.space == ArgumentSpace::value
                                 ? ::clSetKernelArg(kernel(), i, openclTypeBytes(want.type), &zero)
                                 : ::clSetKernelArg(kernel(), i, sizeof(cl_mem), nullptr);
        argument.takesHostSize = taken == CL_SUCCESS;
    }
    return true;
}

}  // namespace

std::unique_ptr<DeviceRunner> DeviceRunner::prepare(const cl::Device& device, const DeviceInfo& info,
                                                    const WorkerHello& hello, SetupReport& report) {
    std::unique_ptr<DeviceRunner> runner(new DeviceRunner());
    runner->device_ = device;
    runner->info_ = info;
    auto fail = [&](SetupFailure kind, std::string message) {
        report.failure = kind;
        report.message = std::move(message);
        return nullptr;
    };

    cl_int status = CL_SUCCESS;
    runner->context_ = cl::Context(device, nullptr, nullptr, nullptr, &status);
    if (status != CL_SUCCESS) return fail(SetupFailure::openclFailed, failedCall("clCreateContext", status));
    runner->queue_ = cl::CommandQueue(runner->context_, device, CL_QUEUE_PROFILING_ENABLE, &status);
    if (status != CL_SUCCESS) return fail(SetupFailure::openclFailed, failedCall("clCreateCommandQueue", status));

    const cl::Program::Sources sources{{hello.sourceText.data(), hello.sourceText.size()}};
    runner->program_ = cl::Program(runner->context_, sources, &status);
    if (status != CL_SUCCESS) {
        return fail(SetupFailure::openclFailed, failedCall("clCreateProgramWithSource", status));
    }
    status = opencl_host::buildForDevice(runner->program_, device, hello.buildOptions.c_str());
    if (status != CL_SUCCESS) {
        cl_int logStatus = CL_SUCCESS;
        report.buildLog = opencl_host::buildLog(runner->program_, device, logStatus);
        if (logStatus != CL_SUCCESS)
            report.buildLog = "(no build log: " + failedCall("clGetProgramBuildInfo", logStatus) + ")";
        return fail(SetupFailure::buildFailed, "the build failed on device " + std::to_string(info.index) + " \"" +
                                                   info.name + "\": " + failedCall("clBuildProgram", status));
    }

    for (const std::string& name : hello.kernels) {
        cl::Kernel kernel = opencl_host::createKernel(runner->program_, name.c_str(), status);
        if (status != CL_SUCCESS) {
            const SetupFailure kind =
                status == CL_INVALID_KERNEL_NAME ? SetupFailure::unknownKernel : SetupFailure::openclFailed;
            std::string message = "kernel \"" + name + "\": " + failedCall("clCreateKernel", status);
            if (kind == SetupFailure::unknownKernel) {
                cl_int namesStatus = CL_SUCCESS;
                const std::string names = runner->program_.getInfo<CL_PROGRAM_KERNEL_NAMES>(&namesStatus);
                if (namesStatus == CL_SUCCESS) message += "; " + unknownKernelHint(name, names);
            }
            return fail(kind, message);
        }
        KernelFigures figures;
        std::string failure;
        if (!askKernelFigures(kernel, device, figures, failure)) {
            return fail(SetupFailure::openclFailed, "kernel \"" + name + "\": " + failure);
        }
        // The signature before any launch: a kernel that takes other arguments
        // would otherwise fail in clSetKernelArg, or read garbage, run after run.
        const std::size_t slot = runner->kernels_.size();
        const KernelContract& contract =
            kernelContract(slot < hello.contracts.size() ? hello.contracts[slot] : ContractKind::datasetItems);
        std::vector<DeclaredArgument> declared;
        if (!declaredArguments(kernel, contract, declared, failure)) {
            return fail(SetupFailure::openclFailed, "kernel \"" + name + "\": " + failure);
        }
        const SignatureCheck signature = checkSignature(name, contract, declared);
        if (!signature.refusal.empty()) return fail(SetupFailure::wrongSignature, signature.refusal);
        figures.signatureWarnings = signature.warnings;
        figures.argumentTypesCompared = signature.typesCompared;
        runner->kernels_.push_back(kernel);
        runner->kernelFigures_.push_back(figures);
    }
    askCacheSpaces(runner->kernels_, runner->kernelFigures_);
    return runner;
}

bool DeviceRunner::wantsCacheSpaces(std::uint64_t largestCacheBytes) const {
    const bool unanswered = std::any_of(kernelFigures_.begin(), kernelFigures_.end(),
                                        [](const KernelFigures& f) { return f.cacheSpace == CacheSpace::unknown; });
    return unanswered && cacheSpaceMatters(info_, largestCacheBytes);
}

void DeviceRunner::takeCacheSpaces(const std::vector<KernelFigures>& answer) {
    for (std::size_t k = 0; k < kernelFigures_.size() && k < answer.size(); ++k)
        if (kernelFigures_[k].cacheSpace == CacheSpace::unknown) kernelFigures_[k].cacheSpace = answer[k].cacheSpace;
}

std::vector<KernelFigures> DeviceRunner::cacheSpacesOfArgInfoBuild(const cl::Device& device, const WorkerHello& hello) {
    std::vector<KernelFigures> figures(hello.kernels.size());
    cl_int status = CL_SUCCESS;
    const cl::Context context(device, nullptr, nullptr, nullptr, &status);
    if (status != CL_SUCCESS) return figures;
    const cl::Program::Sources sources{{hello.sourceText.data(), hello.sourceText.size()}};
    cl::Program program(context, sources, &status);
    if (status != CL_SUCCESS) return figures;
    const std::string options = hello.buildOptions + " -cl-kernel-arg-info";
    if (opencl_host::buildForDevice(program, device, options.c_str()) != CL_SUCCESS) return figures;
    std::vector<cl::Kernel> kernels;
    for (const std::string& name : hello.kernels) {
        kernels.push_back(opencl_host::createKernel(program, name.c_str(), status));
        if (status != CL_SUCCESS) return figures;
    }
    askCacheSpaces(kernels, figures);
    return figures;
}

bool DeviceRunner::uploadCache(const std::vector<std::uint8_t>& bytes, std::string& error) {
    cache_ = cl::Buffer();
    cacheBytes_ = 0;
    // The tail only where the device allocates that much at once, and where a
    // kernel that may take the Cache as __constant still finds it within the
    // device's constant buffer: the tail must not make a Cache fail that fits.
    const std::size_t withTail = bytes.size() + kCacheTailItems * kItemBytes;
    const bool mayBeConstant = std::any_of(kernelFigures_.begin(), kernelFigures_.end(), [](const KernelFigures& f) {
        return f.cacheSpace == CacheSpace::constant || f.cacheSpace == CacheSpace::unknown;
    });
    const bool tailFits = withTail <= info_.maxAllocBytes &&
                          (!mayBeConstant || info_.maxConstantBytes == 0 || withTail <= info_.maxConstantBytes);
    const std::size_t tailBytes = tailFits ? kCacheTailItems * kItemBytes : 0;
    cl_int status = CL_SUCCESS;
    cl::Buffer buffer(context_, CL_MEM_READ_ONLY, bytes.size() + tailBytes, nullptr, &status);
    if (status != CL_SUCCESS) {
        error = failedCall("clCreateBuffer (Cache of " + std::to_string(bytes.size()) + " bytes)", status);
        return false;
    }
    status = queue_.enqueueWriteBuffer(buffer, CL_TRUE, 0, bytes.size(), bytes.data());
    if (status != CL_SUCCESS) {
        error = failedCall("clEnqueueWriteBuffer (Cache)", status);
        return false;
    }
    if (tailBytes > 0) {
        const std::vector<std::uint32_t> tail(tailBytes / sizeof(std::uint32_t), kCacheTailPattern);
        status = queue_.enqueueWriteBuffer(buffer, CL_TRUE, bytes.size(), tailBytes, tail.data());
        if (status != CL_SUCCESS) {
            error = failedCall("clEnqueueWriteBuffer (after the Cache)", status);
            return false;
        }
    }
    cache_ = buffer;
    cacheBytes_ = bytes.size() + tailBytes;
    return true;
}

SliceOutcome DeviceRunner::run(const SliceMessage& request,
                               const std::function<void(const SliceProgress&)>& beforeStep) {
    const SliceRequest& range = request.range;
    SliceOutcome outcome;
    outcome.fillPattern = kFillPattern;
    auto fail = [&](std::string error) {
        outcome.error = std::move(error);
        outcome.words.clear();
        outcome.guard.clear();
        return std::move(outcome);
    };
    if (request.kernelSlot >= kernels_.size()) return fail("no kernel in slot " + std::to_string(request.kernelSlot));

    // Held against the device's limits before any launch: a device that does
    // not enforce them would run the kernel where a GPU refuses it.
    const std::uint64_t cacheBytes =
        request.carriesCache ? request.cacheBytes.size() : std::uint64_t{cacheItems_} * kItemBytes;
    const std::string breach = limitBreach(kernelFigures_[request.kernelSlot], info_, cacheBytes);
    if (!breach.empty()) return fail(breach);
    // A refused launch is shown with the figures that may explain it.
    const auto refused = [&](const std::string& call, cl_int status) {
        std::string error = failedCall(call, status);
        if (refusedForResources(status))
            error += "; " + launchFigures(kernelFigures_[request.kernelSlot], info_, range.localSize, cacheBytes);
        return error;
    };

    if (request.carriesCache) {
        beforeStep(SliceProgress{});
        std::string error;
        if (!uploadCache(request.cacheBytes, error)) return fail(error);
        cacheItems_ = static_cast<std::uint32_t>(request.cacheBytes.size() / kItemBytes);
    }
    if (!cache_()) return fail("no Cache on the device");

    LaunchPlan plan;
    std::string reason;
    if (!planLaunches(range.count, range.localSize, info_.maxAllocBytes, info_.globalMemBytes, cacheBytes_, plan,
                      reason)) {
        return fail(reason);
    }
    outcome.guardItems = plan.guardItems;

    cl_int status = CL_SUCCESS;
    const std::size_t bufferBytes = static_cast<std::size_t>(plan.bufferItems) * kItemBytes;
    cl::Buffer result(context_, CL_MEM_READ_WRITE, bufferBytes, nullptr, &status);
    if (status != CL_SUCCESS) {
        return fail(failedCall("clCreateBuffer (result of " + std::to_string(bufferBytes) + " bytes)", status));
    }
    const std::vector<std::uint32_t> pattern(static_cast<std::size_t>(plan.bufferItems) * kItemWords, kFillPattern);
    outcome.words.assign(static_cast<std::size_t>(range.count) * kItemWords, kFillPattern);
    outcome.guard.assign(static_cast<std::size_t>(plan.launches * plan.guardItems) * kItemWords, kFillPattern);

    cl::Kernel& kernel = kernels_[request.kernelSlot];
    // One launch of items from startIndex into the result buffer, as the
    // warm-up and every timed launch make it: the five arguments, the global
    // size (items rounded up to whole work-groups, or the items exactly for a
    // non-uniform launch), the enqueue and the wait.
    // Returns the failure's text, empty when the launch ran; wall receives the
    // seconds from the enqueue to the end of the wait.
    const auto launchKernel = [&](std::uint32_t items, std::uint32_t startIndex, cl::Event* event,
                                  double& wall) -> std::string {
        cl_int status = CL_SUCCESS;
        if ((status = kernel.setArg(0, cache_)) != CL_SUCCESS || (status = kernel.setArg(1, result)) != CL_SUCCESS ||
            (status = kernel.setArg(2, cl_uint{cacheItems_})) != CL_SUCCESS ||
            (status = kernel.setArg(3, cl_uint{items})) != CL_SUCCESS ||
            (status = kernel.setArg(4, cl_uint{startIndex})) != CL_SUCCESS) {
            return failedCall("clSetKernelArg", status);
        }
        const std::uint64_t globalSize =
            range.exactGlobalSize
                ? items
                : (static_cast<std::uint64_t>(items) + range.localSize - 1) / range.localSize * range.localSize;
        const auto wallStart = std::chrono::steady_clock::now();
        status = queue_.enqueueNDRangeKernel(kernel, cl::NullRange, cl::NDRange(static_cast<std::size_t>(globalSize)),
                                             cl::NDRange(range.localSize), nullptr, event);
        if (status != CL_SUCCESS) return refused("clEnqueueNDRangeKernel", status);
        status = queue_.finish();
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        if (status != CL_SUCCESS) {
            contextInDoubt_ = true;
            return refused("clFinish", status);
        }
        return "";
    };
    if (range.warmUp) {
        // Untimed: a first launch pays for what the device does once per kernel
        // and work-group size (a lazy compilation, clocks ramping up, caches).
        // Its items are overwritten by the fill pattern before the timed launch.
        const auto items =
            static_cast<std::uint32_t>(std::min<std::uint64_t>({plan.itemsPerLaunch, range.count, kWarmUpItems}));
        beforeStep(SliceProgress{});
        double wall = 0;
        const std::string failure = launchKernel(items, range.start, nullptr, wall);
        if (!failure.empty()) return fail(failure);
    }
    for (std::uint64_t launch = 0; launch < plan.launches; ++launch) {
        const std::uint64_t first = launch * plan.itemsPerLaunch;
        const std::uint32_t items =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(plan.itemsPerLaunch, range.count - first));
        const std::uint32_t startIndex = range.start + static_cast<std::uint32_t>(first);
        const std::size_t usedItems = static_cast<std::size_t>(items) + plan.guardItems;
        beforeStep(SliceProgress{first, outcome.kernelSeconds(), items});

        status = queue_.enqueueWriteBuffer(result, CL_TRUE, 0, usedItems * kItemBytes, pattern.data());
        if (status != CL_SUCCESS) return fail(failedCall("clEnqueueWriteBuffer (fill pattern)", status));

        cl::Event event;
        double wall = 0;
        const std::string failure = launchKernel(items, startIndex, &event, wall);
        if (!failure.empty()) return fail(failure);
        const double seconds = launchSeconds(event, wall);
        outcome.launchItems.push_back(items);
        outcome.launchSeconds.push_back(seconds);

        status = queue_.enqueueReadBuffer(result, CL_TRUE, 0, static_cast<std::size_t>(items) * kItemBytes,
                                          outcome.words.data() + first * kItemWords);
        if (status != CL_SUCCESS) {
            contextInDoubt_ = true;
            return fail(failedCall("clEnqueueReadBuffer (items)", status));
        }
        status = queue_.enqueueReadBuffer(result, CL_TRUE, static_cast<std::size_t>(items) * kItemBytes,
                                          plan.guardItems * kItemBytes,
                                          outcome.guard.data() + launch * plan.guardItems * kItemWords);
        if (status != CL_SUCCESS) {
            contextInDoubt_ = true;
            return fail(failedCall("clEnqueueReadBuffer (guard zone)", status));
        }
    }
    return outcome;
}

SearchFoundMessage DeviceRunner::runSearch(const SearchLaunchMessage& request, const std::function<void()>& beforeStep) {
    SearchFoundMessage reply;
    reply.fillPattern = kFoundFillPattern;
    cl_device_type type = 0;
    reply.cpuDevice = device_.getInfo(CL_DEVICE_TYPE, &type) == CL_SUCCESS && (type & CL_DEVICE_TYPE_CPU) != 0;
    if (request.kernelSlot >= kernels_.size()) {
        reply.error = "no kernel in slot " + std::to_string(request.kernelSlot);
        return reply;
    }
    if (!search_) search_ = std::make_unique<SearchDevice>(context_, device_, queue_);
    if (request.carriesDataset) {
        beforeStep();
        const std::uint64_t bytes = request.datasetItems * kItemBytes;
        if (bytes > info_.maxAllocBytes) {
            reply.error = "the dataset of " + std::to_string(bytes) + " bytes is larger than the device's largest "
                          "allocation of " + std::to_string(info_.maxAllocBytes) + " bytes";
            return reply;
        }
        bool made = false;
        if (request.datasetKernelSlot < kernels_.size()) {
            made = search_->buildDataset(kernels_[request.datasetKernelSlot], request.cacheBytes, request.datasetItems,
                                         reply.error) &&
                   search_->readDataset(reply.builtDataset, reply.error);
        } else if (request.synthetic) {
            made = search_->fillSyntheticDataset(static_cast<std::uint32_t>(request.datasetItems / 2), reply.error);
        } else {
            made = request.datasetBytes.size() == bytes &&
                   search_->uploadDataset(reinterpret_cast<const std::uint32_t*>(request.datasetBytes.data()),
                                          request.datasetItems, reply.error);
        }
        if (!made) {
            if (reply.error.empty()) reply.error = "the dataset's bytes do not match its item count";
            return reply;
        }
    }
    if (!search_->dataset()()) {
        reply.error = "no dataset on the device";
        return reply;
    }
    std::array<std::uint8_t, 32> header{};
    std::copy(request.header.begin(), request.header.end(), header.begin());
    SearchLaunchResult result;
    beforeStep();
    if (request.warmUp && search_->setHeader(header, reply.error)) {
        // Untimed: a first launch pays for what the device does once per
        // kernel (a lazy compilation, threads started, caches filled).
        search_->launch(kernels_[request.kernelSlot],
                        {request.startNonce, request.globalSize, request.localSize, request.target, request.capacity},
                        result, reply.error);
        reply.error.clear();
        beforeStep();
    }
    if (!search_->setHeader(header, reply.error) ||
        !search_->launch(kernels_[request.kernelSlot],
                         {request.startNonce, request.globalSize, request.localSize, request.target, request.capacity},
                         result, reply.error)) {
        if (reply.error.find("clFinish") != std::string::npos) contextInDoubt_ = true;
        return reply;
    }
    reply.found = std::move(result.found);
    reply.seconds = result.seconds;
    if (request.measureBound) {
        beforeStep();
        PageReadRate rate;
        // As many dependent chains as a search launch has work-items, at most
        // 2^18, each the 64 reads of one hash.
        const std::uint64_t chains = std::min<std::uint64_t>(std::max<std::uint64_t>(request.globalSize, 1u << 14), 1u << 18);
        std::string error;
        if (measurePageReads(context_, device_, queue_, search_->dataset(), search_->pages(), chains, kPagesPerHash, 3,
                             rate, error)) {
            reply.boundPages = rate.pages;
            reply.boundSeconds = rate.seconds;
        }
    }
    return reply;
}

}  // namespace kernelsweep
