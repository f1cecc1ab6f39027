// kernelsweep's device side on the fake OpenCL layer: every OpenCL call of a
// worker failed in turn, and the read-back placed where the buffer held it,
// launch by launch when the device is too small for the range.

#include <gtest/gtest.h>

#include <cstdlib>

#include "kernelsweep/device/device_sweep.h"
#include "sweep_harness.h"
#include "temp_dir.h"
#include "test_equipment/fake_opencl/fake_opencl.h"
#include "test_equipment/fake_opencl/script_file.h"

namespace {

using kernelsweep::SetupFailure;
using kernelsweep::SliceRequest;
using namespace sweeptest;

constexpr std::uint32_t kInit1Base = 0x11110000u;  // the fake Init1 writes Word w of its buffer as base + w

// Points the workers at a script and a call log for the life of the object.
class FakeLayer {
  public:
    explicit FakeLayer(const fakecl::Script& script, const char* maxAlloc = nullptr) {
        dir_.write("script", fakecl::formatScript(script));
        setenv("FAKE_OPENCL_SCRIPT", dir_.file("script").c_str(), 1);
        setenv("FAKE_OPENCL_LOG", dir_.file("log").c_str(), 1);
        if (maxAlloc) setenv("FAKE_OPENCL_MAX_ALLOC", maxAlloc, 1);
    }
    ~FakeLayer() {
        unsetenv("FAKE_OPENCL_SCRIPT");
        unsetenv("FAKE_OPENCL_LOG");
        unsetenv("FAKE_OPENCL_MAX_ALLOC");
    }
    fakecl::CallLog log() const { return fakecl::readLogFile(dir_.file("log")); }

  private:
    testproc::TempDir dir_;
};

fakecl::Script amdScript() {
    fakecl::Script script;  // one AMD GPU, kernels Init1 and Init2
    return script;
}

kernelsweep::SweepSetup fakeSetup() {
    return setupFor("kernel text", {"Init1", "Init2"});
}

TEST(FakeDeviceSweep, ReadBackComesFromTheItemsAndTheGuardBehindThem) {
    const FakeLayer fake(amdScript());
    const SliceRequest run = runOf("Init1", testCache(), 10265, 4161);
    const SweepResult result = sweep(fakeSetup(), {run});
    ASSERT_EQ(result.failure, SetupFailure::none) << result.message;
    const kernelsweep::SliceOutcome& outcome = result.at(0, 0);
    ASSERT_EQ(outcome.error, "");
    ASSERT_EQ(outcome.words.size(), 4161u * 16);
    ASSERT_EQ(outcome.guard.size(), 64u * 16);
    for (std::size_t k = 0; k < outcome.words.size(); ++k)
        ASSERT_EQ(outcome.words[k], kInit1Base + k) << k;
    for (std::size_t k = 0; k < outcome.guard.size(); ++k) {
        ASSERT_EQ(outcome.guard[k], kInit1Base + outcome.words.size() + k) << k;
    }

    std::vector<std::string> launches;
    std::vector<std::string> startIndices;
    for (const fakecl::Call& call : fake.log().calls) {
        if (call.function == "clEnqueueNDRangeKernel") {
            launches.push_back(call.arg("global_work_size") + "/" + call.arg("local_work_size"));
        }
        if (call.function == "clSetKernelArg" && call.arg("arg_index") == "4")
            startIndices.push_back(call.arg("arg_value"));
    }
    EXPECT_EQ(launches, std::vector<std::string>{"4224/64"});
    EXPECT_EQ(startIndices, std::vector<std::string>{"10265"});
}

TEST(FakeDeviceSweep, WarmUpLaunchGoesFirstUntimedAndTheFillPatternAfterIt) {
    struct Case {
        bool warmUp;
        std::uint32_t count;
        std::vector<std::string> calls;  // launches (global/local) and fills of the result buffer, in order
    };
    const Case cases[] = {
        {false, 10000, {"fill", "10048/64"}},
        {true, 10000, {"4096/64", "fill", "10048/64"}},  // at most 4096 items warm up
        {true, 100, {"128/64", "fill", "128/64"}},       // a small range warms up whole
    };
    for (const Case& c : cases) {
        const FakeLayer fake(amdScript());
        SliceRequest run = runOf("Init1", testCache(), 20000, c.count);
        run.warmUp = c.warmUp;
        const SweepResult result = sweep(fakeSetup(), {run});
        ASSERT_EQ(result.failure, SetupFailure::none) << result.message;
        const kernelsweep::SliceOutcome& outcome = result.at(0, 0);
        ASSERT_EQ(outcome.error, "");
        EXPECT_EQ(outcome.launches, 1u) << "the warm-up is not counted";
        EXPECT_EQ(outcome.launchSeconds.size(), 1u);
        EXPECT_EQ(outcome.launchItems, std::vector<std::uint32_t>{c.count});

        std::vector<std::string> calls;
        std::string cacheBuffer;  // the first buffer written: the Cache (and the pattern after it)
        for (const fakecl::Call& call : fake.log().calls) {
            if (call.function == "clEnqueueNDRangeKernel")
                calls.push_back(call.arg("global_work_size") + "/" + call.arg("local_work_size"));
            if (call.function == "clEnqueueWriteBuffer") {
                if (cacheBuffer.empty()) cacheBuffer = call.arg("buffer");
                if (call.arg("buffer") != cacheBuffer) calls.push_back("fill");
            }
        }
        EXPECT_EQ(calls, c.calls) << "warm-up " << c.warmUp << ", " << c.count << " items";
    }
}

TEST(FakeDeviceSweep, RangeLargerThanAnAllocationIsSplitIntoLaunches) {
    // 64 KiB allocations hold 1024 items: 960 for items, 64 for the guard.
    const FakeLayer fake(amdScript(), "65536");
    const SliceRequest run = runOf("Init1", testCache(), 10265, 4161);
    const SweepResult result = sweep(fakeSetup(), {run});
    ASSERT_EQ(result.failure, SetupFailure::none) << result.message;
    const kernelsweep::SliceOutcome& outcome = result.at(0, 0);
    ASSERT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.launches, 5u);
    EXPECT_EQ(outcome.launchSeconds.size(), 5u);
    EXPECT_EQ(outcome.launchItems, (std::vector<std::uint32_t>{960, 960, 960, 960, 321}));
    ASSERT_EQ(outcome.guard.size(), 5u * 64 * 16);
    // Every launch's items land at their place in the range.
    for (std::size_t launch = 0; launch < 5; ++launch) {
        const std::size_t first = launch * 960;
        const std::size_t items = std::min<std::size_t>(960, 4161 - first);
        for (std::size_t k = 0; k < items * 16; ++k) {
            ASSERT_EQ(outcome.words[first * 16 + k], kInit1Base + k) << "launch " << launch << ", Word " << k;
        }
        EXPECT_EQ(outcome.guard[launch * 64 * 16], kInit1Base + items * 16) << "launch " << launch;
    }

    std::vector<std::string> launches;
    std::vector<std::string> startIndices;
    std::vector<std::string> itemCounts;
    for (const fakecl::Call& call : fake.log().calls) {
        if (call.function == "clEnqueueNDRangeKernel") launches.push_back(call.arg("global_work_size"));
        if (call.function == "clSetKernelArg" && call.arg("arg_index") == "3")
            itemCounts.push_back(call.arg("arg_value"));
        if (call.function == "clSetKernelArg" && call.arg("arg_index") == "4")
            startIndices.push_back(call.arg("arg_value"));
    }
    EXPECT_EQ(launches, (std::vector<std::string>{"960", "960", "960", "960", "384"}));
    EXPECT_EQ(itemCounts, (std::vector<std::string>{"960", "960", "960", "960", "321"}));
    EXPECT_EQ(startIndices, (std::vector<std::string>{"10265", "11225", "12185", "13145", "14105"}));
}

struct FailureCase {
    const char* function;
    unsigned occurrence;
    cl_int status;
    SetupFailure failure;      // none: the setup succeeds and the run fails
    const char* messagePart;   // in the setup message, or in the run's error
    bool freshWorker = false;  // the context may be lost: the next run gets a new worker
};

const FailureCase kFailures[] = {
    {"clGetPlatformIDs", 0, CL_OUT_OF_HOST_MEMORY, SetupFailure::openclFailed,
     "clGetPlatformIDs failed: CL_OUT_OF_HOST_MEMORY (-6)"},
    {"clGetDeviceIDs", 0, CL_OUT_OF_RESOURCES, SetupFailure::openclFailed,
     "clGetDeviceIDs failed on platform \"AMD Accelerated Parallel Processing\": CL_OUT_OF_RESOURCES (-5)"},
    {"clGetDeviceInfo", 0, CL_INVALID_DEVICE, SetupFailure::openclFailed,
     "clGetDeviceInfo (CL_DEVICE_NAME) failed: CL_INVALID_DEVICE (-33)"},
    {"clCreateContext", 1, CL_OUT_OF_HOST_MEMORY, SetupFailure::openclFailed,
     "CL_OUT_OF_HOST_MEMORY (-6) from clCreateContext"},
    {"clCreateCommandQueue", 1, CL_INVALID_QUEUE_PROPERTIES, SetupFailure::openclFailed,
     "CL_INVALID_QUEUE_PROPERTIES (-35) from clCreateCommandQueue"},
    {"clCreateProgramWithSource", 1, CL_OUT_OF_RESOURCES, SetupFailure::openclFailed,
     "CL_OUT_OF_RESOURCES (-5) from clCreateProgramWithSource"},
    {"clBuildProgram", 1, CL_BUILD_PROGRAM_FAILURE, SetupFailure::buildFailed,
     "CL_BUILD_PROGRAM_FAILURE (-11) from clBuildProgram"},
    {"clCreateKernel", 2, CL_OUT_OF_RESOURCES, SetupFailure::openclFailed,
     "kernel \"Init2\": CL_OUT_OF_RESOURCES (-5) from clCreateKernel"},
    {"clGetKernelWorkGroupInfo", 1, CL_INVALID_DEVICE, SetupFailure::openclFailed,
     "kernel \"Init1\": CL_INVALID_DEVICE (-33) from clGetKernelWorkGroupInfo"},
    {"clCreateBuffer", 1, CL_MEM_OBJECT_ALLOCATION_FAILURE, SetupFailure::none,
     "CL_MEM_OBJECT_ALLOCATION_FAILURE (-4) from clCreateBuffer (Cache of 790080 bytes)"},
    {"clCreateBuffer", 2, CL_OUT_OF_RESOURCES, SetupFailure::none,
     "CL_OUT_OF_RESOURCES (-5) from clCreateBuffer (result of 8192 bytes)"},
    {"clEnqueueWriteBuffer", 1, CL_OUT_OF_RESOURCES, SetupFailure::none,
     "CL_OUT_OF_RESOURCES (-5) from clEnqueueWriteBuffer (Cache)"},
    {"clEnqueueWriteBuffer", 3, CL_OUT_OF_RESOURCES, SetupFailure::none,
     "CL_OUT_OF_RESOURCES (-5) from clEnqueueWriteBuffer (fill pattern)"},
    {"clSetKernelArg", 5, CL_INVALID_ARG_SIZE, SetupFailure::none, "CL_INVALID_ARG_SIZE (-51) from clSetKernelArg"},
    {"clEnqueueNDRangeKernel", 1, CL_INVALID_WORK_GROUP_SIZE, SetupFailure::none,
     "CL_INVALID_WORK_GROUP_SIZE (-54) from clEnqueueNDRangeKernel"},
    {"clFinish", 1, CL_OUT_OF_RESOURCES, SetupFailure::none, "CL_OUT_OF_RESOURCES (-5) from clFinish", true},
    {"clEnqueueReadBuffer", 1, CL_OUT_OF_RESOURCES, SetupFailure::none,
     "CL_OUT_OF_RESOURCES (-5) from clEnqueueReadBuffer (items)", true},
    {"clEnqueueReadBuffer", 2, CL_OUT_OF_RESOURCES, SetupFailure::none,
     "CL_OUT_OF_RESOURCES (-5) from clEnqueueReadBuffer (guard zone)", true},
};

TEST(FakeDeviceSweep, EveryFailedCallIsNamedAndNoItemComesBackFromAFailedRun) {
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(std::string(c.function) + " #" + std::to_string(c.occurrence));
        fakecl::Script script = amdScript();
        script.failures.push_back({c.function, c.occurrence, c.status});
        const FakeLayer fake(script);
        const SliceRequest run = runOf("Init1", testCache(), 0, 64);
        const SweepResult result = sweep(fakeSetup(), {run, run});
        EXPECT_EQ(result.failure, c.failure) << result.message;
        if (c.failure != SetupFailure::none) {
            EXPECT_NE(result.message.find(c.messagePart), std::string::npos) << result.message;
            EXPECT_TRUE(result.runs.empty());
            continue;
        }
        ASSERT_EQ(result.runs.size(), 2u);
        const kernelsweep::SliceOutcome& failed = result.at(0, 0);
        EXPECT_NE(failed.error.find(c.messagePart), std::string::npos) << failed.error;
        EXPECT_TRUE(failed.words.empty());
        EXPECT_TRUE(failed.guard.empty());
        unsigned contexts = 0;
        for (const fakecl::Call& call : fake.log().calls)
            contexts += call.function == "clCreateContext";
        if (c.freshWorker) {
            // A new worker, following the same script, meets the same failure.
            EXPECT_EQ(contexts, 2u);
            EXPECT_EQ(result.at(0, 1).error, failed.error);
        } else {
            // The worker goes on: the next run on the same worker is whole.
            EXPECT_EQ(contexts, 1u);
            EXPECT_EQ(result.at(0, 1).error, "");
            EXPECT_EQ(result.at(0, 1).words.size(), 64u * 16);
        }
    }
}

}  // namespace

namespace {

TEST(FakeDeviceSweep, SelectionsNameThePlatformTypeAndDevicesOfTheWorkers) {
    fakecl::Script script;
    script.platforms = {{"Other Vendor", 0, 1}, {"AMD Accelerated Parallel Processing", 2, 1}};
    const FakeLayer fake(script);
    struct SelectionCase {
        kernelsweep::DeviceSelection selection;
        std::vector<unsigned> indices;  // DeviceInfo::index of each worker slot
        const char* platform;
    };
    const SelectionCase cases[] = {
        {{"amd", "0", "gpu"}, {0}, "AMD Accelerated Parallel Processing"},
        {{"AMD", "1", "gpu"}, {1}, "AMD Accelerated Parallel Processing"},
        {{"amd", "all", "gpu"}, {0, 1}, "AMD Accelerated Parallel Processing"},
        {{"amd", "all", "all"}, {0, 1, 2}, "AMD Accelerated Parallel Processing"},
        {{"amd", "0", "cpu"}, {0}, "AMD Accelerated Parallel Processing"},
        {{"0", "fake", "cpu"}, {0}, "Other Vendor"},
        {{"vendor", "all", "all"}, {0}, "Other Vendor"},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.selection.platform + " / " + c.selection.device + " / " + c.selection.type);
        kernelsweep::SweepSetup setup = fakeSetup();
        setup.selection = c.selection;
        const SliceRequest run = runOf("Init2", testCache(), 0, 64);
        const SweepResult result = sweep(setup, {run});
        ASSERT_EQ(result.failure, SetupFailure::none) << result.message;
        ASSERT_EQ(result.devices.size(), c.indices.size());
        for (std::size_t slot = 0; slot < c.indices.size(); ++slot) {
            EXPECT_EQ(result.devices[slot].index, c.indices[slot]);
            EXPECT_EQ(result.devices[slot].platformName, c.platform);
            EXPECT_EQ(result.devices[slot].kernels.size(), 2u);
            // Every slot's worker ran the run, on its own device.
            EXPECT_EQ(result.at(slot, 0).error, "");
            EXPECT_EQ(result.at(slot, 0).words.size(), 64u * 16);
        }
    }
}

}  // namespace
