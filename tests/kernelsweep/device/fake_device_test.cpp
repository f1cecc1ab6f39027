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

// Because the value depends only on a word's position within one device buffer, a read-back value
// shows which buffer position the word was copied from, and every launch of a split range starts
// again at this base.
constexpr std::uint32_t kInit1Base = 0x11110000u;  // the fake Init1 writes Word w of its buffer as base + w

// Points the workers at a script and a call log for the life of the object.
class FakeLayer {
  public:
    // Writes the formatted script into the temporary folder and sets the environment variables
    // with overwrite on, so a FakeLayer built later in the same test replaces the paths of an
    // earlier one.
    explicit FakeLayer(const fakecl::Script& script, const char* maxAlloc = nullptr) {
        dir_.write("script", fakecl::formatScript(script));
        setenv("FAKE_OPENCL_SCRIPT", dir_.file("script").c_str(), 1);
        setenv("FAKE_OPENCL_LOG", dir_.file("log").c_str(), 1);
        // With no cap given, FAKE_OPENCL_MAX_ALLOC is left untouched here; the destructor clears
        // it, so a cap from an earlier case does not carry over.
        if (maxAlloc) setenv("FAKE_OPENCL_MAX_ALLOC", maxAlloc, 1);
    }
    // All three variables are cleared even when FAKE_OPENCL_MAX_ALLOC was never set.
    // FAKE_OPENCL_NON_UNIFORM is not handled here; the test that sets it also clears it.
    ~FakeLayer() {
        unsetenv("FAKE_OPENCL_SCRIPT");
        unsetenv("FAKE_OPENCL_LOG");
        unsetenv("FAKE_OPENCL_MAX_ALLOC");
    }
    // Reads the log file again on every call, so it must be called after sweep returns to see all
    // of that sweep's calls.
    fakecl::CallLog log() const { return fakecl::readLogFile(dir_.file("log")); }

  private:
    // Holds the script and log files whose paths the environment variables name.
    testproc::TempDir dir_;
};

// Tests take this default script and change single fields, such as failures, finishMilliseconds or
// a kernel's figures.
fakecl::Script amdScript() {
    fakecl::Script script;  // one AMD GPU, kernels Init1 and Init2
    return script;
}

// The kernel names must match the script's kernels. Runs naming Init1 or Init2 then index into
// result.at(slot, run).
kernelsweep::SweepSetup fakeSetup() {
    return setupFor("kernel text", {"Init1", "Init2"});
}

// The range of 4161 items starting at index 10265 fits one allocation, so there is one launch. Its
// global size is 4161 rounded up to whole groups of 64: 66 × 64 = 4224.
TEST(FakeDeviceSweep, ReadBackComesFromTheItemsAndTheGuardBehindThem) {
    const FakeLayer fake(amdScript());
    const SliceRequest run = runOf("Init1", testCache(), 10265, 4161);
    const SweepResult result = sweep(fakeSetup(), {run});
    ASSERT_EQ(result.failure, SetupFailure::none) << result.message;
    const kernelsweep::SliceOutcome& outcome = result.at(0, 0);
    ASSERT_EQ(outcome.error, "");
    // Each item reads back as 16 words.
    ASSERT_EQ(outcome.words.size(), 4161u * 16);
    // The guard zone is 64 items, 16 words each, read back apart from the items.
    ASSERT_EQ(outcome.guard.size(), 64u * 16);
    for (std::size_t k = 0; k < outcome.words.size(); ++k)
        ASSERT_EQ(outcome.words[k], kInit1Base + k) << k;
    for (std::size_t k = 0; k < outcome.guard.size(); ++k) {
        // The guard's values carry on from the last item's, which shows the guard zone is read
        // from the buffer directly behind the items: guard[0] is base + 66576.
        ASSERT_EQ(outcome.guard[k], kInit1Base + outcome.words.size() + k) << k;
    }

    std::vector<std::string> launches;
    std::vector<std::string> startIndices;
    for (const fakecl::Call& call : fake.log().calls) {
        if (call.function == "clEnqueueNDRangeKernel") {
            launches.push_back(call.arg("global_work_size") + "/" + call.arg("local_work_size"));
        }
        // Kernel argument 4 carries the range's first index. The buffer positions themselves start
        // at 0, as the words above show.
        if (call.function == "clSetKernelArg" && call.arg("arg_index") == "4")
            startIndices.push_back(call.arg("arg_value"));
    }
    // One launch, with its global size rounded up from 4161 items.
    EXPECT_EQ(launches, std::vector<std::string>{"4224/64"});
    EXPECT_EQ(startIndices, std::vector<std::string>{"10265"});
}

// A non-uniform launch is exactly the items asked for, the last work-group
// smaller, launch by launch when the range is split; the device says whether it
// allows that, and a slice without the flag is rounded up to whole groups.
TEST(FakeDeviceSweep, NonUniformLaunchIsExactlyItsItemsOnADeviceThatAllowsIt) {
    // deviceAllows sets FAKE_OPENCL_NON_UNIFORM for the fake device, and exact becomes the slice's
    // exactGlobalSize.
    struct Case {
        const char* what;
        bool deviceAllows;
        bool exact;
        const char* maxAlloc;
        std::vector<std::string> launches;  // global/local of each launch
    };
    // 4161 = 65 × 64 + 1, so an exact launch leaves a last group of 1. With the 64 KiB cap, the
    // four launches of 960 items are each 15 whole groups, and only the last launch of 321 items
    // is passed as it stands.
    const Case cases[] = {
        {"rounded up to whole work-groups", true, false, nullptr, {"4224/64"}},
        {"exactly the items: a last group of 1", true, true, nullptr, {"4161/64"}},
        // 64 KiB allocations hold 960 items and the guard: whole groups up to the last launch.
        {"split: only the last launch ends smaller", true, true, "65536",
         {"960/64", "960/64", "960/64", "960/64", "321/64"}},
        {"a device without them says so", false, false, nullptr, {"4224/64"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before FakeLayer, so the worker started by sweep sees it.
        if (c.deviceAllows) setenv("FAKE_OPENCL_NON_UNIFORM", "1", 1);
        const FakeLayer fake(amdScript(), c.maxAlloc);
        SliceRequest run = runOf("Init1", testCache(), 10265, 4161);
        run.exactGlobalSize = c.exact;
        const SweepResult result = sweep(fakeSetup(), {run});
        // Cleared right after the sweep and before any ASSERT can leave the loop, so a failing
        // case does not carry the flag into the next case or the next test.
        unsetenv("FAKE_OPENCL_NON_UNIFORM");
        ASSERT_EQ(result.failure, SetupFailure::none) << result.message;
        ASSERT_EQ(result.devices.size(), 1u);
        // The device info reports what the fake device was told.
        EXPECT_EQ(result.devices[0].nonUniformWorkGroups, c.deviceAllows);
        const kernelsweep::SliceOutcome& outcome = result.at(0, 0);
        ASSERT_EQ(outcome.error, "");
        // Every item still lands at its place in the range.
        std::uint64_t items = 0;
        for (const std::uint32_t launchItems : outcome.launchItems)
            items += launchItems;
        // Rounded up or split, the launches' item counts add up to exactly the 4161 items asked
        // for.
        EXPECT_EQ(items, 4161u);

        std::vector<std::string> launches;
        for (const fakecl::Call& call : fake.log().calls)
            if (call.function == "clEnqueueNDRangeKernel")
                launches.push_back(call.arg("global_work_size") + "/" + call.arg("local_work_size"));
        EXPECT_EQ(launches, c.launches);
    }
}

// A warm-up launch runs before the result buffer is filled with the pattern, so whatever the
// warm-up wrote is covered before the timed launch.
TEST(FakeDeviceSweep, WarmUpLaunchGoesFirstUntimedAndTheFillPatternAfterIt) {
    struct Case {
        bool warmUp;
        std::uint32_t count;
        std::vector<std::string> calls;  // launches (global/local) and fills of the result buffer, in order
    };
    // 10000 items round up to 157 groups, which is 10048. A warm-up of 10000 items is cut to 4096,
    // and a warm-up of 100 items rounds up to 128 like the real launch.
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
        // Only the timed launch gets a duration and an item count.
        EXPECT_EQ(outcome.launchSeconds.size(), 1u) << "the warm-up is not counted";
        EXPECT_EQ(outcome.launchItems, std::vector<std::uint32_t>{c.count});

        std::vector<std::string> calls;
        // Any write to a buffer other than the first one is counted as a fill of the result
        // buffer.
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

// Here 4161 items make four full launches and a last one of 4161 − 3840 = 321 items. The range is
// split only because the cap leaves no room for more items in one allocation.
TEST(FakeDeviceSweep, RangeLargerThanAnAllocationIsSplitIntoLaunches) {
    // 64 KiB allocations hold 1024 items: 960 for items, 64 for the guard.
    const FakeLayer fake(amdScript(), "65536");
    const SliceRequest run = runOf("Init1", testCache(), 10265, 4161);
    const SweepResult result = sweep(fakeSetup(), {run});
    ASSERT_EQ(result.failure, SetupFailure::none) << result.message;
    const kernelsweep::SliceOutcome& outcome = result.at(0, 0);
    ASSERT_EQ(outcome.error, "");
    // One duration per launch, not one per slice.
    EXPECT_EQ(outcome.launchSeconds.size(), 5u);
    EXPECT_EQ(outcome.launchItems, (std::vector<std::uint32_t>{960, 960, 960, 960, 321}));
    // Each launch has its own guard zone of 64 items, so five guards come back.
    ASSERT_EQ(outcome.guard.size(), 5u * 64 * 16);
    // Every launch's items land at their place in the range.
    for (std::size_t launch = 0; launch < 5; ++launch) {
        const std::size_t first = launch * 960;
        // The last launch begins at 3840, so min(960, 4161 − 3840) gives 321.
        const std::size_t items = std::min<std::size_t>(960, 4161 - first);
        for (std::size_t k = 0; k < items * 16; ++k) {
            // Each launch's words restart at the base and are placed at (960 × launch) × 16 + k.
            // For launch 4 that is index 61440 + k.
            ASSERT_EQ(outcome.words[first * 16 + k], kInit1Base + k) << "launch " << launch << ", Word " << k;
        }
        // Each guard follows its own launch's last item. For the last launch that is base + 321 ×
        // 16 = base + 5136.
        EXPECT_EQ(outcome.guard[launch * 64 * 16], kInit1Base + items * 16) << "launch " << launch;
    }

    std::vector<std::string> launches;
    std::vector<std::string> startIndices;
    std::vector<std::string> itemCounts;
    std::vector<std::string> fillsAndLaunches;  // every launch finds the result buffer filled anew
    std::string cacheBuffer;                    // the first buffer written: the Cache
    for (const fakecl::Call& call : fake.log().calls) {
        if (call.function == "clEnqueueNDRangeKernel") {
            launches.push_back(call.arg("global_work_size"));
            fillsAndLaunches.push_back(call.arg("global_work_size"));
        }
        if (call.function == "clEnqueueWriteBuffer") {
            if (cacheBuffer.empty()) cacheBuffer = call.arg("buffer");
            if (call.arg("buffer") != cacheBuffer) fillsAndLaunches.push_back("fill");
        }
        if (call.function == "clSetKernelArg" && call.arg("arg_index") == "3")
            itemCounts.push_back(call.arg("arg_value"));
        if (call.function == "clSetKernelArg" && call.arg("arg_index") == "4")
            startIndices.push_back(call.arg("arg_value"));
    }
    // The last launch's global size is rounded up to 6 × 64 = 384.
    EXPECT_EQ(launches, (std::vector<std::string>{"960", "960", "960", "960", "384"}));
    EXPECT_EQ(itemCounts, (std::vector<std::string>{"960", "960", "960", "960", "321"}));
    // Argument 4 moves on by 960 each launch from 10265, so the kernel sees range indices and not
    // buffer positions.
    EXPECT_EQ(startIndices, (std::vector<std::string>{"10265", "11225", "12185", "13145", "14105"}));
    // The pattern is written again before every launch, not once per slice.
    EXPECT_EQ(fillsAndLaunches,
              (std::vector<std::string>{"fill", "960", "fill", "960", "fill", "960", "fill", "960", "fill", "384"}));
}

TEST(FakeDeviceSweep, EachStepOfASliceGetsTheWholeTimeLimit) {
    // Five launches of 0.3 s each: 1.5 s in all, past the 1 s limit, while
    // every step stays within it. The worker's progress before each step
    // moves the deadline on.
    fakecl::Script script = amdScript();
    // With the 64 KiB cap below, this slice takes the five launches of the split test, and each
    // waits finishMilliseconds in the fake.
    script.finishMilliseconds = 300;
    const FakeLayer fake(script, "65536");
    kernelsweep::SweepSetup setup = fakeSetup();
    setup.timeoutSeconds = 1;
    const SweepResult result = sweep(setup, {runOf("Init1", testCache(), 10265, 4161)});
    ASSERT_EQ(result.failure, SetupFailure::none) << result.message;
    const kernelsweep::SliceOutcome& outcome = result.at(0, 0);
    EXPECT_EQ(outcome.error, "");
    ASSERT_EQ(outcome.launchItems, (std::vector<std::uint32_t>{960, 960, 960, 960, 321}));
    // Each progress message says how far the slice is: the Cache's upload,
    // then before each launch the items and kernel time of the launches that
    // finished and the items of the one that starts.
    ASSERT_EQ(result.progress.size(), 6u);
    // The first message comes from the Cache upload, before any launch, so it reports no items at
    // all.
    EXPECT_EQ(result.progress[0].progress.launchItems, 0u) << "the upload is no launch";
    EXPECT_EQ(result.progress[0].progress.itemsDone, 0u);
    double secondsBefore = 0;
    for (std::size_t launch = 0; launch < 5; ++launch) {
        SCOPED_TRACE("before launch " + std::to_string(launch));
        // Messages 1 to 5 belong to the five launches in order, all for run 0.
        const kernelsweep::SliceProgress& seen = result.progress[launch + 1].progress;
        EXPECT_EQ(result.progress[launch + 1].run, 0u);
        EXPECT_EQ(seen.itemsDone, 960u * launch);
        // secondsDone is the sum of the durations of the launches that came before. Before launch
        // 2, for example, it is launchSeconds[0] + launchSeconds[1].
        EXPECT_EQ(seen.secondsDone, secondsBefore);
        EXPECT_EQ(seen.launchItems, outcome.launchItems[launch]);
        secondsBefore += outcome.launchSeconds[launch];
    }
    // The last message follows four launches of 300 ms each, so its time is positive.
    EXPECT_GT(result.progress[5].progress.secondsDone, 0.0);
}

struct FailureCase {
    const char* function;
    // Which call of the function fails. In the cases below, clCreateBuffer #1 meets the Cache, #2
    // the result buffer, and clCreateKernel #2 meets Init2.
    unsigned occurrence;
    cl_int status;
    SetupFailure failure;      // none: the setup succeeds and the run fails
    const char* messagePart;   // in the setup message, or in the run's error
    bool freshWorker = false;  // the context may be lost: the next run gets a new worker
};

// Failures from discovery through program and kernel creation fail the whole setup. Failures with
// buffers, arguments, launches and read-backs fail only the run. The result buffer of 8192 bytes
// is 64 items plus the 64-item guard, at 64 bytes per item.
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

// Two equal runs go to one worker, so the second run shows whether the worker went on or was
// replaced.
TEST(FakeDeviceSweep, EveryFailedCallIsNamedAndNoItemComesBackFromAFailedRun) {
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(std::string(c.function) + " #" + std::to_string(c.occurrence));
        fakecl::Script script = amdScript();
        script.failures.push_back({c.function, c.occurrence, c.status});
        const FakeLayer fake(script);
        const SliceRequest run = runOf("Init1", testCache(), 0, 64);
        const SweepResult result = sweep(fakeSetup(), {run, run});
        EXPECT_EQ(result.failure, c.failure) << result.message;
        // A failed setup gives a message and no runs. Nothing after this applies to it.
        if (c.failure != SetupFailure::none) {
            EXPECT_NE(result.message.find(c.messagePart), std::string::npos) << result.message;
            EXPECT_TRUE(result.runs.empty());
            continue;
        }
        ASSERT_EQ(result.runs.size(), 2u);
        const kernelsweep::SliceOutcome& failed = result.at(0, 0);
        EXPECT_NE(failed.error.find(c.messagePart), std::string::npos) << failed.error;
        // A failed run returns no partial read-back.
        EXPECT_TRUE(failed.words.empty());
        EXPECT_TRUE(failed.guard.empty());
        // Counting clCreateContext in the log tells how many workers were started. A worker that
        // goes on makes just one.
        unsigned contexts = 0;
        for (const fakecl::Call& call : fake.log().calls)
            contexts += call.function == "clCreateContext";
        if (c.freshWorker) {
            // A new worker, following the same script, meets the same failure.
            EXPECT_EQ(contexts, 2u);
            // The new worker follows the same script, so the same call fails again in the same
            // way.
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

// The numbers after each platform's name are its counts of GPUs and CPUs, going by the cases: the
// AMD platform's gpu selection gives indices 0 and 1, and all devices give 0 to 2.
TEST(FakeDeviceSweep, SelectionsNameThePlatformTypeAndDevicesOfTheWorkers) {
    fakecl::Script script;
    script.platforms = {{"Other Vendor", 0, 1}, {"AMD Accelerated Parallel Processing", 2, 1}};
    const FakeLayer fake(script);
    struct SelectionCase {
        kernelsweep::DeviceSelection selection;
        std::vector<unsigned> indices;  // DeviceInfo::index of each worker slot
        const char* platform;
    };
    // Platforms are matched by name regardless of case, or by a part such as "vendor", or by an
    // index like "0". The device is matched by index or "all". Indices count within the chosen
    // type, so the AMD CPU is 2 among all devices but 0 among CPUs.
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
        // One worker slot per selected device.
        ASSERT_EQ(result.devices.size(), c.indices.size());
        for (std::size_t slot = 0; slot < c.indices.size(); ++slot) {
            EXPECT_EQ(result.devices[slot].index, c.indices[slot]);
            EXPECT_EQ(result.devices[slot].platformName, c.platform);
            // Every device info lists both kernels of the setup.
            EXPECT_EQ(result.devices[slot].kernels.size(), 2u);
            // Every slot's worker ran the run, on its own device.
            EXPECT_EQ(result.at(slot, 0).error, "");
            EXPECT_EQ(result.at(slot, 0).words.size(), 64u * 16);
        }
    }
}

}  // namespace

namespace {

// A kernel's figures against the device's limits, before any launch: the run
// fails with the resource, the kernel's figure and the limit, or runs as usual
// when every figure is within (at) its limit or the limit is not reported.
struct LimitCase {
    const char* what;
    const char* platform;            // the only platform's name
    cl_ulong deviceLocal;            // CL_DEVICE_LOCAL_MEM_SIZE
    cl_ulong deviceConstant;         // CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE
    // The fields are private bytes per work-item, local bytes per work-group, the kernel's largest
    // work-group and the Cache argument's address qualifier, in the order the refusal message
    // prints them.
    fakecl::KernelFigures figures;   // Init1's
    const char* error;               // the run's error; "" when it runs
    std::uint64_t cacheBufferBytes;  // the Cache's buffer when it runs
};

constexpr cl_kernel_arg_address_qualifier kGlobal = CL_KERNEL_ARG_ADDRESS_GLOBAL;
constexpr cl_kernel_arg_address_qualifier kConstant = CL_KERNEL_ARG_ADDRESS_CONSTANT;
// 12345 items of 64 bytes each.
constexpr std::uint64_t kTestCacheBytes = 790080;                 // 12345 Items
// 4096 × 64 = 262144 bytes of tail, so 1052224 bytes in all.
constexpr std::uint64_t kWithTail = kTestCacheBytes + 4096 * 64;  // and the 4096 Items of tail pattern

// On a platform whose name contains "amd" in any case, local memory is capped at 65536 B even when
// the device reports more or nothing, while a smaller device figure still wins. A __constant Cache
// that fits only without its tail runs without the tail. Limits that are not reported, or a
// __global Cache, are never compared. When both limits are broken, both are named, joined by "; ".
const LimitCase kLimitCases[] = {
    {"local memory at the device's limit", "Other Vendor", 32768, 65536, {0, 32768, 1024, kGlobal}, "", kWithTail},
    {"local memory one byte over the device's limit",
     "Other Vendor",
     32768,
     65536,
     {0, 32769, 1024, kGlobal},
     "local memory 32769 B per work-group exceeds the device's 32768 B (CL_DEVICE_LOCAL_MEM_SIZE)",
     0},
    {"local memory at 64 KiB on an AMD platform",
     "AMD Accelerated Parallel Processing",
     2097152,
     65536,
     {0, 65536, 1024, kGlobal},
     "",
     kWithTail},
    {"local memory over 64 KiB on an AMD platform that reports more",
     "AMD Accelerated Parallel Processing",
     2097152,
     65536,
     {0, 69632, 1024, kGlobal},
     "local memory 69632 B per work-group exceeds the 65536 B OpenCL gives a work-group on AMD GPUs",
     0},
    {"local memory over 64 KiB on an amd platform that reports none",
     "my amd stand-in",
     0,
     65536,
     {0, 65537, 1024, kGlobal},
     "local memory 65537 B per work-group exceeds the 65536 B OpenCL gives a work-group on AMD GPUs",
     0},
    {"an AMD device's own smaller limit is the one named",
     "AMD Accelerated Parallel Processing",
     32768,
     65536,
     {0, 40000, 1024, kGlobal},
     "local memory 40000 B per work-group exceeds the device's 32768 B (CL_DEVICE_LOCAL_MEM_SIZE)",
     0},
    {"no local memory limit reported: no comparison",
     "Other Vendor",
     0,
     65536,
     {0, 1u << 30, 1024, kGlobal},
     "",
     kWithTail},
    {"a __constant Cache exactly at the limit, its tail left off",
     "Other Vendor",
     65536,
     kTestCacheBytes,
     {0, 0, 1024, kConstant},
     "",
     kTestCacheBytes},
    {"a __constant Cache one byte over the limit",
     "Other Vendor",
     65536,
     kTestCacheBytes - 1,
     {0, 0, 1024, kConstant},
     "__constant Cache of 790080 B exceeds the device's 790079 B of constant buffer "
     "(CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE)",
     0},
    {"a __constant Cache with room for its tail keeps it",
     "Other Vendor",
     65536,
     kWithTail,
     {0, 0, 1024, kConstant},
     "",
     kWithTail},
    {"a __global Cache over the constant limit", "Other Vendor", 65536, 65536, {0, 0, 1024, kGlobal}, "", kWithTail},
    {"no constant limit reported: no comparison", "Other Vendor", 65536, 0, {0, 0, 1024, kConstant}, "", kWithTail},
    {"both over: both named",
     "AMD Accelerated Parallel Processing",
     65536,
     65536,
     {0, 65600, 1024, kConstant},
     "local memory 65600 B per work-group exceeds the device's 65536 B (CL_DEVICE_LOCAL_MEM_SIZE); __constant Cache "
     "of 790080 B exceeds the device's 65536 B of constant buffer (CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE)",
     0},
};

// Collects one argument of every logged call to one function, in call order.
std::vector<std::string> callArgs(const fakecl::CallLog& log, const std::string& function, const std::string& arg) {
    std::vector<std::string> values;
    for (const fakecl::Call& call : log.calls)
        if (call.function == function) values.push_back(call.arg(arg));
    return values;
}

TEST(FakeDeviceLimits, AKernelOverALimitFailsItsRunsBeforeAnyLaunchWithTheFigures) {
    for (const LimitCase& c : kLimitCases) {
        SCOPED_TRACE(c.what);
        fakecl::Script script;
        // One platform with one GPU and no CPU.
        script.platforms = {{c.platform, 1, 0}};
        script.localMemBytes = c.deviceLocal;
        script.constantBytes = c.deviceConstant;
        script.kernels[0].figures = c.figures;
        const FakeLayer fake(script);
        kernelsweep::SweepSetup setup = fakeSetup();
        // Selects the only platform by index, whatever its name.
        setup.selection.platform = "0";
        const SweepResult result =
            sweep(setup, {runOf("Init1", testCache(), 0, 64), runOf("Init2", testCache(), 0, 64)});
        ASSERT_EQ(result.failure, SetupFailure::none) << result.message;
        EXPECT_EQ(result.at(0, 0).error, c.error);
        // Init2 is within every limit and runs whatever Init1 does.
        EXPECT_EQ(result.at(0, 1).error, "");
        EXPECT_EQ(result.at(0, 1).words.size(), 64u * 16);

        const fakecl::CallLog log = fake.log();
        const std::vector<std::string> launched = callArgs(log, "clEnqueueNDRangeKernel", "kernel");
        // An empty expected error means Init1 must run.
        if (*c.error == '\0') {
            EXPECT_EQ(launched, (std::vector<std::string>{"kernel#1", "kernel#2"}));
            EXPECT_EQ(result.at(0, 0).words.size(), 64u * 16);
            // The Cache's buffer is the first one made.
            const std::vector<std::string> buffers = callArgs(log, "clCreateBuffer", "size");
            ASSERT_FALSE(buffers.empty());
            // The first buffer's size shows whether the Cache was uploaded with its tail or
            // without it.
            EXPECT_EQ(buffers[0], std::to_string(c.cacheBufferBytes));
        } else {
            // A limit failure stops Init1 before its launch, while Init2 is still launched.
            EXPECT_EQ(launched, std::vector<std::string>{"kernel#2"}) << "Init1 was launched";
            EXPECT_TRUE(result.at(0, 0).words.empty());
        }
    }
}

// The Cache's address space decides whether the constant limit applies. With argInfoNeedsOption,
// the first build gives no answer, and a second build with -cl-kernel-arg-info appended is made,
// unless every Cache with its tail already fits the constant buffer.
TEST(FakeDeviceLimits, TheCacheArgumentsSpaceComesFromASecondBuildOnlyWhenTheFirstHasNoAnswerAndItMatters) {
    struct SpaceCase {
        const char* what;
        bool argInfoNeedsOption;
        std::uint64_t largestCacheBytes;  // SweepSetup::largestCacheBytes
        cl_ulong deviceConstant;          // CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE
        std::vector<std::string> buildOptions;
        const char* error;
    };
    const std::string userOptions = "-cl-std=CL2.0 -Werror";
    const char* overLimit =
        "__constant Cache of 790080 B exceeds the device's 65536 B of constant buffer "
        "(CL_DEVICE_MAX_CONSTANT_BUFFER_SIZE)";
    // With largestCacheBytes 0, the size is unknown, so the second build is made. When the tail is
    // one byte over, the answer matters, yet the Cache alone fits and runs without its tail.
    const SpaceCase cases[] = {
        {"the first build answers", false, kTestCacheBytes, 65536, {userOptions}, overLimit},
        {"a query-only build answers",
         true,
         kTestCacheBytes,
         65536,
         {userOptions, userOptions + " -cl-kernel-arg-info"},
         overLimit},
        {"largest Cache unknown: asked",
         true,
         0,
         65536,
         {userOptions, userOptions + " -cl-kernel-arg-info"},
         overLimit},
        // Every Cache with its tail within the constant buffer: the answer cannot matter.
        {"every Cache and its tail within the constant limit", true, kTestCacheBytes, kWithTail, {userOptions}, ""},
        {"the largest Cache's tail one byte over the limit",
         true,
         kTestCacheBytes,
         kWithTail - 1,
         {userOptions, userOptions + " -cl-kernel-arg-info"},
         ""},
    };
    for (const SpaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        fakecl::Script script = amdScript();
        script.argInfoNeedsOption = c.argInfoNeedsOption;
        script.constantBytes = c.deviceConstant;
        // Init1's Cache argument is __constant, so the answer, once given, brings in the constant
        // limit.
        script.kernels[0].figures.cacheQualifier = kConstant;
        const FakeLayer fake(script);
        kernelsweep::SweepSetup setup = fakeSetup();
        setup.buildOptions = userOptions;
        setup.largestCacheBytes = c.largestCacheBytes;
        const SweepResult result = sweep(setup, {runOf("Init1", testCache(), 0, 64)});
        ASSERT_EQ(result.failure, SetupFailure::none) << result.message;
        EXPECT_EQ(result.at(0, 0).error, c.error);
        const fakecl::CallLog log = fake.log();
        // The second build appends " -cl-kernel-arg-info" to the user's own options.
        EXPECT_EQ(callArgs(log, "clBuildProgram", "options"), c.buildOptions);
        // Nothing of the build that answers is launched: Init1 runs only when within the limit.
        EXPECT_EQ(callArgs(log, "clEnqueueNDRangeKernel", "kernel").size(), *c.error == '\0' ? 1u : 0u);
        // The build that answers runs in a helper process of its own: its
        // program is that process's first, as the worker's is the worker's.
        const std::vector<std::string> programs(c.buildOptions.size(), "program#1");
        EXPECT_EQ(callArgs(log, "clBuildProgram", "program"), programs);
    }
}

TEST(FakeDeviceLimits, ARefusedLaunchCarriesTheKernelsAndTheDevicesFigures) {
    struct RefusalCase {
        const char* function;
        cl_int status;
        const char* error;
    };
    // Figures from the script below: private 2048, local 16384, at most 256, __constant, local
    // memory 32768 and constant buffer 1048576. The other figures come from the fake device
    // itself.
    const std::string figures =
        "; kernel: work-group 64 (at most 256), private 2048 B per work-item, local 16384 B per work-group, Cache "
        "790080 B __constant; device: work-groups up to 1024, local memory 32768 B, constant buffer 1048576 B, "
        "allocations up to 1073741824 B";
    // Each status here is one that a kernel's or device's figures could explain, so the figures
    // are appended to the error.
    const RefusalCase cases[] = {
        {"clEnqueueNDRangeKernel", CL_OUT_OF_RESOURCES, "CL_OUT_OF_RESOURCES (-5) from clEnqueueNDRangeKernel"},
        {"clEnqueueNDRangeKernel", CL_INVALID_WORK_GROUP_SIZE,
         "CL_INVALID_WORK_GROUP_SIZE (-54) from clEnqueueNDRangeKernel"},
        {"clEnqueueNDRangeKernel", CL_MEM_OBJECT_ALLOCATION_FAILURE,
         "CL_MEM_OBJECT_ALLOCATION_FAILURE (-4) from clEnqueueNDRangeKernel"},
        {"clFinish", CL_OUT_OF_RESOURCES, "CL_OUT_OF_RESOURCES (-5) from clFinish"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + c.error);
        fakecl::Script script;
        script.platforms = {{"Other Vendor", 1, 0}};
        script.localMemBytes = 32768;
        script.constantBytes = 1048576;
        // Private bytes, local bytes, the largest work-group and the qualifier, in that order.
        script.kernels[0].figures = {2048, 16384, 256, kConstant};
        script.failures.push_back({c.function, 1, c.status});
        const FakeLayer fake(script);
        kernelsweep::SweepSetup setup = fakeSetup();
        setup.selection.platform = "0";
        const SweepResult result = sweep(setup, {runOf("Init1", testCache(), 0, 64)});
        ASSERT_EQ(result.failure, SetupFailure::none) << result.message;
        EXPECT_EQ(result.at(0, 0).error, c.error + figures);
    }
    // Other statuses stay bare: the figures would explain nothing.
    fakecl::Script script = amdScript();
    script.failures.push_back({"clEnqueueNDRangeKernel", 1, CL_INVALID_KERNEL_ARGS});
    const FakeLayer fake(script);
    const SweepResult result = sweep(fakeSetup(), {runOf("Init1", testCache(), 0, 64)});
    ASSERT_EQ(result.failure, SetupFailure::none) << result.message;
    EXPECT_EQ(result.at(0, 0).error, "CL_INVALID_KERNEL_ARGS (-52) from clEnqueueNDRangeKernel");
}

// A worker that dies by a signal is reported with the signal. The question is added only from
// 65536 B of private memory per work-item, so 65535 stays bare.
TEST(FakeDeviceLimits, AWorkerKilledByASignalAsksAboutALargePrivateMemory) {
    struct CrashCase {
        cl_ulong privateBytes;
        const char* error;
    };
    const CrashCase cases[] = {
        {65535, "killed by signal 11 (SIGSEGV)"},
        {65536,
         "killed by signal 11 (SIGSEGV); 65536 B of private memory per work-item: more than the device can "
         "give?"},
        {131072,
         "killed by signal 11 (SIGSEGV); 131072 B of private memory per work-item: more than the device can "
         "give?"},
    };
    for (const CrashCase& c : cases) {
        SCOPED_TRACE(c.privateBytes);
        fakecl::Script script = amdScript();
        // Init1's launch crashes the worker process.
        script.kernels[0].effect = {fakecl::LaunchEffect::Kind::Crash, 0};
        script.kernels[0].figures.privateBytes = c.privateBytes;
        const FakeLayer fake(script);
        const SweepResult result =
            sweep(fakeSetup(), {runOf("Init1", testCache(), 0, 64), runOf("Init2", testCache(), 0, 64)});
        ASSERT_EQ(result.failure, SetupFailure::none) << result.message;
        EXPECT_EQ(result.at(0, 0).error, c.error);
        // A fresh worker runs the next kernel.
        EXPECT_EQ(result.at(0, 1).error, "");
        // The crash loses only Init1's run. Init2 comes back whole from a new worker.
        EXPECT_EQ(result.at(0, 1).words.size(), 64u * 16);
    }
}

}  // namespace
