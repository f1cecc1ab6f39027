// kernelsweep's device side on the stand-in AMD platform (PoCL underneath):
// what the workers read back for right, faulty, crashing and hanging kernels,
// and how setup failures are reported.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cachegen/epoch_cache.h"
#include "kernel_sources.h"
#include "kernelsweep/device/device_sweep.h"
#include "sweep_harness.h"
#include "temp_dir.h"

namespace {

using kernelsweep::SetupFailure;
using kernelsweep::SliceFailure;
using kernelsweep::SliceRequest;
using namespace sweeptest;

// Sets environment variables for the workers started while it lives, and
// puts back what was there before.
class WorkerEnvironment {
  public:
    // Saves each variable's earlier value, or the fact that it was absent, before overwriting it.
    // The names are kept as pointers, so they must outlive the object; the tests pass literals.
    WorkerEnvironment(std::initializer_list<std::pair<const char*, std::string>> values) {
        for (const auto& [name, value] : values) {
            const char* before = std::getenv(name);
            saved_.push_back({name, before ? std::optional<std::string>(before) : std::nullopt});
            setenv(name, value.c_str(), 1);
        }
    }
    // Puts back each saved value, or unsets a variable that had none, so that later tests and
    // workers see the environment as before.
    ~WorkerEnvironment() {
        for (const auto& [name, before] : saved_) {
            if (before) {
                setenv(name, before->c_str(), 1);
            } else {
                unsetenv(name);
            }
        }
    }

  private:
    // Each pair holds a name and its value before this object set it; nullopt means it was unset.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The ranges that show kernelcheck's blind spots.
SliceRequest kernelcheckLaunch(const std::string& kernel) {
    // The first 64 items of the test cache, the launch kernelcheck itself makes.
    return runOf(kernel, testCache(), 0, 64);
}
SliceRequest acrossCacheEnd(const std::string& kernel) {
    // Runs 10265 through 14425, across the end of the test cache. 4161 is not a multiple of 64, so
    // the last group has spare work-items, and it exceeds 4096 by 65 items.
    return runOf(kernel, testCache(), 10265, 4161);
}
SliceRequest epochZeroEnd(const std::string& kernel) {
    // The last 1024 items of epoch 0's dataset.
    return runOf(kernel, epochCache(0), cachegen::epochDatasetItems(0) - 1024, 1024);
}

TEST(DeviceSweep, SampleKernelsWriteEveryItemOfEveryRangeAndNothingElse) {
    std::vector<SliceRequest> runs;
    for (const char* kernel : {"Init1", "Init2"}) {
        runs.push_back(kernelcheckLaunch(kernel));
        runs.push_back(acrossCacheEnd(kernel));
        runs.push_back(epochZeroEnd(kernel));
    }
    // The kernels are listed as Init1 then Init2, and devices[0].kernels is expected in that same
    // order.
    const SweepResult result = sweep(setupFor(sampleKernels(), {"Init1", "Init2"}), runs);
    ASSERT_EQ(result.failure, SetupFailure::none) << result.message;
    ASSERT_TRUE(result.finished);
    ASSERT_EQ(result.devices.size(), 1u);
    EXPECT_NE(result.devices[0].platformName.find("AMD stand-in"), std::string::npos);
    ASSERT_EQ(result.devices[0].kernels.size(), 2u);
    for (const kernelsweep::KernelFigures& figures : result.devices[0].kernels) {
        EXPECT_GT(figures.preferredMultiple, 0u);
        // Every range here uses groups of 64, so each kernel must allow at least that.
        EXPECT_GE(figures.maxWorkGroupSize, 64u);
    }
    // Init1 declares no work-group size, Init2 declares reqd_work_group_size(64, 1, 1).
    EXPECT_EQ(result.devices[0].kernels[0].requiredWorkGroupSize, 0u);
    EXPECT_EQ(result.devices[0].kernels[1].requiredWorkGroupSize, 64u);

    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(runs[i].kernel + " from " + std::to_string(runs[i].start));
        const kernelsweep::SliceOutcome& outcome = result.at(0, i);
        ASSERT_EQ(outcome.error, "");
        // The read-back is compared with the host's reference for the same range.
        const ItemTally t = tally(outcome, reference(runs[i].cache, runs[i].start, runs[i].count));
        EXPECT_EQ(t.matching, runs[i].count);
        EXPECT_EQ(t.guardItemsWritten, 0u);
        // The guard holds 64 items of 16 Words each past the range; none may be written.
        EXPECT_EQ(outcome.guardItems, 64u);
        EXPECT_EQ(outcome.guard.size(), 64u * 16);
        // These ranges each take a single launch, whose time must be above zero.
        EXPECT_EQ(outcome.launchSeconds.size(), 1u);
        EXPECT_GT(outcome.launchSeconds.at(0), 0.0);
        // The first three runs are Init1's (index 0), the last three Init2's (index 1).
        EXPECT_EQ(outcome.kernelFigures.maxWorkGroupSize, result.devices[0].kernels[i < 3 ? 0 : 1].maxWorkGroupSize);
    }
}

// Each faulty kernel passes kernelcheck's own launch and shows its mistake in
// the range chosen for it; check() judges that range's read-back.
struct FaultCase {
    // Names the faulty kernel's source that faultyKernel loads.
    const char* file;
    // Chooses the range where this fault shows.
    SliceRequest (*range)(const std::string& kernel);
    // Judges that range's read-back.
    void (*check)(const kernelsweep::SliceOutcome& outcome, const SliceRequest& run);
};

// Every group writes the same first 64 items, so of 4161 items 64 match and 4097 stay unwritten.
void laterGroupsUnwritten(const kernelsweep::SliceOutcome& o, const SliceRequest& run) {
    const ItemTally t = tally(o, reference(run.cache, run.start, run.count));
    EXPECT_EQ(t.matching, 64u);  // the first group's items, written by every group
    EXPECT_EQ(t.unwritten, run.count - 64);
}

// Right values at the wrong dataset index: none match the requested range, and all match the
// reference that starts at shiftedStart.
void shiftedBy(const kernelsweep::SliceOutcome& o, const SliceRequest& run, std::uint32_t shiftedStart) {
    EXPECT_EQ(tally(o, reference(run.cache, run.start, run.count)).matching, 0u);
    EXPECT_EQ(tally(o, reference(run.cache, shiftedStart, run.count)).matching, run.count);
}

void derivedFromZero(const kernelsweep::SliceOutcome& o, const SliceRequest& run) {
    shiftedBy(o, run, 0);
}

// For acrossCacheEnd that is 2 × 10265 = 20530.
void derivedFromTwiceStart(const kernelsweep::SliceOutcome& o, const SliceRequest& run) {
    shiftedBy(o, run, 2 * run.start);
}

void nothingInsideTheResult(const kernelsweep::SliceOutcome& o, const SliceRequest& run) {
    // The writes land far past the buffer: in other memory of the worker,
    // which may kill it. Either way no item of the range is written.
    if (!o.error.empty()) {
        // A worker killed by the kernel reports its end as this text instead of any read-back.
        EXPECT_NE(o.error.find("killed by signal"), std::string::npos) << o.error;
        return;
    }
    EXPECT_EQ(tally(o, reference(run.cache, run.start, run.count)).unwritten, run.count);
}

// Every item is right, but the spare work-items run past the range into the guard.
void spareWorkItemsWriteTheGuard(const kernelsweep::SliceOutcome& o, const SliceRequest& run) {
    const ItemTally t = tally(o, reference(run.cache, run.start, run.count));
    EXPECT_EQ(t.matching, run.count);
    // 4161 items are 65 groups of 64 with 63 spare work-items in the last.
    EXPECT_EQ(t.guardItemsWritten, 63u);
    const std::vector<std::uint32_t> beyond = reference(run.cache, run.start + run.count, 1);
    // The first guard item holds exactly the item after the range, so a spare work-item computed
    // its own index unchecked.
    EXPECT_EQ(itemAt(o.guard, 0), beyond);
}

// The items before the cache end match; the first differing item must lie at or past that end.
void onlyItemsPastTheCacheDiffer(const kernelsweep::SliceOutcome& o, const SliceRequest& run) {
    ASSERT_EQ(o.error, "");
    const ItemTally t = tally(o, reference(run.cache, run.start, run.count));
    // For acrossCacheEnd this is the count of items that lie inside the cache.
    const std::uint32_t before = run.cache.items - run.start;
    EXPECT_EQ(t.matching, before);
    ASSERT_FALSE(t.differing.empty());
    EXPECT_GE(t.differing.front(), before);
}

// Items i and i + 4096 land in one place, so the 65 items past 4096 leave their own places
// unwritten.
void itemsFrom4096LandOnEarlierOnes(const kernelsweep::SliceOutcome& o, const SliceRequest& run) {
    const std::vector<std::uint32_t> expected = reference(run.cache, run.start, run.count);
    const ItemTally t = tally(o, expected);
    EXPECT_EQ(t.unwritten, run.count - 4096);
    for (std::size_t i = 0; i < run.count - 4096; ++i) {
        // Items i and i + 4096 share an offset; either may have been written last.
        const std::vector<std::uint32_t> got = itemAt(o.words, i);
        EXPECT_TRUE(got == itemAt(expected, i) || got == itemAt(expected, i + 4096)) << "item " << i;
    }
    // At most 65 of the first 4096 items can be overwritten, so at least 4096 − 65 = 4031 must
    // match.
    EXPECT_GE(t.matching, 4096u - (run.count - 4096));
}

// Every item of the range differs from the reference.
void everyItemDiffers(const kernelsweep::SliceOutcome& o, const SliceRequest& run) {
    const ItemTally t = tally(o, reference(run.cache, run.start, run.count));
    EXPECT_EQ(t.differing.size(), run.count);
}

// All faults but the last are shown by the range across the cache end; the last needs the end of
// epoch 0's dataset.
const FaultCase kFaults[] = {
    {"local_id_index", acrossCacheEnd, laterGroupsUnwritten},
    {"start_index_ignored", acrossCacheEnd, derivedFromZero},
    {"start_index_double_counted", acrossCacheEnd, derivedFromTwiceStart},
    {"result_at_dataset_index", acrossCacheEnd, nothingInsideTheResult},
    {"no_bounds_check", acrossCacheEnd, spareWorkItemsWriteTheGuard},
    {"seed_not_modulo", acrossCacheEnd, onlyItemsPastTheCacheDiffer},
    {"result_offset_16bit", acrossCacheEnd, itemsFrom4096LandOnEarlierOnes},
    {"sign_extended_halves", epochZeroEnd, everyItemDiffers},
};

// Each fault runs kernelcheck's launch and then its own range in one sweep; the first run must be
// perfect and write no guard item.
TEST(DeviceSweep, FaultyKernelsPassKernelchecksLaunchAndShowTheirMistakeElsewhere) {
    for (const FaultCase& fault : kFaults) {
        SCOPED_TRACE(fault.file);
        const std::vector<SliceRequest> runs = {kernelcheckLaunch("Init1"), fault.range("Init1")};
        const SweepResult result = sweep(setupFor(faultyKernel(fault.file), {"Init1"}), runs);
        ASSERT_EQ(result.failure, SetupFailure::none) << result.message << "\n" << result.buildLog;

        const kernelsweep::SliceOutcome& first = result.at(0, 0);
        ASSERT_EQ(first.error, "");
        const ItemTally t = tally(first, reference(runs[0].cache, 0, 64));
        EXPECT_EQ(t.matching, 64u);
        EXPECT_EQ(t.guardItemsWritten, 0u);

        fault.check(result.at(0, 1), runs[1]);
    }
}

TEST(DeviceSweep, RefusedLaunchFailsThatRunAndTheNextRunsGoOn) {
    // Init2 requires work-groups of 64.
    const std::vector<SliceRequest> runs = {runOf("Init2", testCache(), 0, 64, 32), kernelcheckLaunch("Init1")};
    const SweepResult result = sweep(setupFor(sampleKernels(), {"Init1", "Init2"}), runs);
    ASSERT_EQ(result.failure, SetupFailure::none) << result.message;
    // The refusal comes with the figures that explain it: the kernel's, read
    // from what the worker reported, and the device's.
    ASSERT_EQ(result.devices.size(), 1u);
    const kernelsweep::DeviceInfo& device = result.devices[0];
    ASSERT_EQ(device.kernels.size(), 2u);
    const kernelsweep::KernelFigures& init2 = device.kernels[1];
    EXPECT_EQ(init2.cacheSpace, kernelsweep::CacheSpace::global);
    // The message is built from the figures the sweep reported, so only its fixed wording and
    // order are pinned, not the device's values.
    EXPECT_EQ(result.at(0, 0).error,
              "CL_INVALID_WORK_GROUP_SIZE (-54) from clEnqueueNDRangeKernel; kernel: work-group 32 (at most " +
                  std::to_string(init2.maxWorkGroupSize) + ", declared 64), private " +
                  std::to_string(init2.privateMemBytes) + " B per work-item, local " +
                  std::to_string(init2.localMemBytes) +
                  " B per work-group, Cache 790080 B __global; device: work-groups up to " +
                  std::to_string(device.maxWorkGroupSize) + ", local memory " + std::to_string(device.localMemBytes) +
                  " B (65536 B on AMD GPUs), constant buffer " + std::to_string(device.maxConstantBytes) +
                  " B, allocations up to " + std::to_string(device.maxAllocBytes) + " B");
    // A refused launch reads nothing back.
    EXPECT_TRUE(result.at(0, 0).words.empty());
    EXPECT_EQ(result.at(0, 1).error, "");
    EXPECT_EQ(tally(result.at(0, 1), reference(testCache(), 0, 64)).matching, 64u);
}

// Run 1 crashes and run 3 hangs. Runs 0, 2 and 4 still match, so each failure ends only its own
// run and later runs go to a new worker.
TEST(DeviceSweep, CrashedOrHungWorkerFailsItsRunAndAFreshWorkerTakesTheRest) {
    // Under AddressSanitizer the kernel's fault would end the worker through
    // the sanitizer's report (status 1); the test wants the signal itself.
    const WorkerEnvironment signalsAsTheyAre{
        {"ASAN_OPTIONS", withOption(std::getenv("ASAN_OPTIONS"), "handle_segv=0")}};
    kernelsweep::SweepSetup setup =
        setupFor(sampleKernels() + renamedKernel("crashes_worker", "Crash") + renamedKernel("never_returns", "Hang"),
                 {"Init1", "Crash", "Hang"});
    // Bounds the hanging run; the 3 reappears in the expected error text.
    setup.timeoutSeconds = 3;
    const std::vector<SliceRequest> runs = {kernelcheckLaunch("Init1"), kernelcheckLaunch("Crash"),
                                            kernelcheckLaunch("Init1"), kernelcheckLaunch("Hang"),
                                            acrossCacheEnd("Init1")};
    const SweepResult result = sweep(setup, runs);
    ASSERT_EQ(result.failure, SetupFailure::none) << result.message << "\n" << result.buildLog;
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.at(0, 1).error, "killed by signal 11 (SIGSEGV)");
    EXPECT_EQ(result.at(0, 3).error, "time limit of 3 s exceeded");
    // The kind of each end is told apart by the parent, not read back from the text.
    EXPECT_EQ(result.at(0, 1).failure, SliceFailure::crashed);
    EXPECT_EQ(result.at(0, 3).failure, SliceFailure::timedOut);
    // The runs before, between and after the two failures.
    for (std::size_t good : {0u, 2u, 4u}) {
        SCOPED_TRACE("run " + std::to_string(good));
        ASSERT_EQ(result.at(0, good).error, "");
        EXPECT_EQ(result.at(0, good).failure, SliceFailure::none);
        EXPECT_EQ(tally(result.at(0, good), reference(runs[good].cache, runs[good].start, runs[good].count)).matching,
                  runs[good].count);
    }
}

// Each case breaks one part of the setup and checks the failure kind and one substring of the
// message. Several cases share inputs and pin different parts of the same message.
TEST(DeviceSweep, SetupFailuresSayWhatWentWrongAndWhatExists) {
    struct SetupCase {
        const char* name;
        std::string source;
        std::vector<std::string> kernels;
        kernelsweep::DeviceSelection selection;
        SetupFailure failure;
        const char* messagePart;
    };
    const kernelsweep::DeviceSelection standin;
    // A selection is given as platform, device, then device type.
    const SetupCase cases[] = {
        {"unknown kernel",
         sampleKernels(),
         {"Init1", "Init3"},
         standin,
         SetupFailure::unknownKernel,
         "kernel \"Init3\": CL_INVALID_KERNEL_NAME (-46)"},
        {"compiler warning",
         withCompilerWarning(),
         {"Init1"},
         standin,
         SetupFailure::buildFailed,
         "CL_BUILD_PROGRAM_FAILURE (-11)"},
        {"no such platform",
         sampleKernels(),
         {"Init1"},
         {"nvidia", "0", "gpu"},
         SetupFailure::noPlatform,
         "no platform matches \"nvidia\"; platforms: \"AMD stand-in over Portable Computing Language\""},
        {"platform index out of range",
         sampleKernels(),
         {"Init1"},
         {"4", "0", "gpu"},
         SetupFailure::noPlatform,
         "no platform matches \"4\""},
        {"device index out of range",
         sampleKernels(),
         {"Init1"},
         {"amd", "7", "gpu"},
         SetupFailure::noDevice,
         "no device matches \"7\"; devices: 0 \""},
        {"no device of the type",
         sampleKernels(),
         {"Init1"},
         {"amd", "0", "cpu"},
         SetupFailure::noDevice,
         "type cpu: no device matches \"0\"; devices: none"},
        // Each refusal names the way on as well as what exists.
        {"no device of the type, another type present",
         sampleKernels(),
         {"Init1"},
         {"amd", "0", "cpu"},
         SetupFailure::noDevice,
         "devices: none; the platform has 1 gpu device (-t gpu)"},
        {"no such platform, naming one that exists",
         sampleKernels(),
         {"Init1"},
         {"nvidia", "0", "gpu"},
         SetupFailure::noPlatform,
         "to use another: -p \"AMD stand-in over Portable Computing Language\""},
        {"no such platform, naming the CPU type and the stand-in",
         sampleKernels(),
         {"Init1"},
         {"nvidia", "0", "gpu"},
         SetupFailure::noPlatform,
         "with -t cpu for a CPU device; for a demo without a GPU, the CPU stand-in platform"},
        {"kernel name in the wrong case",
         sampleKernels(),
         {"init1"},
         standin,
         SetupFailure::unknownKernel,
         "kernel \"init1\": CL_INVALID_KERNEL_NAME (-46) from clCreateKernel; the program's kernels: \"Init1\", "
         "\"Init2\" (names are case-sensitive: -k Init1?)"},
        {"kernel that is not there at all",
         sampleKernels(),
         {"Init1", "Init3"},
         standin,
         SetupFailure::unknownKernel,
         "kernel \"Init3\": CL_INVALID_KERNEL_NAME (-46) from clCreateKernel; the program's kernels: \"Init1\", "
         "\"Init2\""},
        {"empty source",
         "",
         {"Init1"},
         standin,
         SetupFailure::unknownKernel,
         "kernel \"Init1\": CL_INVALID_KERNEL_NAME (-46) from clCreateKernel; the program has no kernels"},
    };
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.name);
        kernelsweep::SweepSetup setup = setupFor(c.source, c.kernels);
        setup.selection = c.selection;
        // One launch is requested. A failed setup must start no run at all.
        const SweepResult result = sweep(setup, {kernelcheckLaunch("Init1")});
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_NE(result.message.find(c.messagePart), std::string::npos) << result.message;
        EXPECT_TRUE(result.runs.empty());
        // A compiler warning counts as a failed build, and its text must reach the build log.
        if (c.failure == SetupFailure::buildFailed) {
            EXPECT_NE(result.buildLog.find("non-void function does not return a value"), std::string::npos)
                << result.buildLog;
        }
    }
}

TEST(DeviceSweep, StopLetsTheRunInProgressFinishAndStartsNoOther) {
    auto device = [] {
        kernelsweep::SetupReport failure;
        // open reports a failure through its second argument and returns nothing usable then.
        return kernelsweep::DeviceSweep::open(setupFor(sampleKernels(), {"Init1"}), failure);
    }();
    ASSERT_TRUE(device);
    std::atomic<bool> stop{false};
    std::vector<std::size_t> delivered;
    const std::vector<SliceRequest> runs(4, kernelcheckLaunch("Init1"));
    // Takes the runs, a source for each run's cache bytes, a callback given (slot, run, outcome),
    // and the stop flag. It returns whether every run was made.
    const bool finished = device->run(
        runs,
        [](const kernelsweep::CacheChoice& cache) -> const std::vector<std::uint8_t>& { return cacheBytes(cache); },
        [&](std::size_t, std::size_t run, kernelsweep::SliceOutcome&& outcome) {
            EXPECT_EQ(outcome.error, "");
            delivered.push_back(run);
            // Raising the flag while the first outcome is delivered must stop runs 1 to 3 from
            // starting.
            stop = true;
        },
        &stop);
    EXPECT_FALSE(finished);
    EXPECT_EQ(delivered, std::vector<std::size_t>{0});
}

}  // namespace

namespace {

TEST(DeviceSweep, EveryDeviceRunsEveryRunInItsOwnWorker) {
    const WorkerEnvironment twoDevices{{"POCL_DEVICES", "pthread pthread"}};
    kernelsweep::SweepSetup setup = setupFor(sampleKernels(), {"Init1", "Init2"});
    // Selects every device, so each gets a slot whose index is the device's.
    setup.selection.device = "all";
    const std::vector<SliceRequest> runs = {kernelcheckLaunch("Init2"), acrossCacheEnd("Init1")};
    const SweepResult result = sweep(setup, runs);
    ASSERT_EQ(result.failure, SetupFailure::none) << result.message;
    ASSERT_EQ(result.devices.size(), 2u);
    for (std::size_t slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE("device slot " + std::to_string(slot));
        EXPECT_EQ(result.devices[slot].index, slot);
        EXPECT_EQ(result.devices[slot].kernels.size(), 2u);
        for (std::size_t run = 0; run < runs.size(); ++run) {
            const kernelsweep::SliceOutcome& outcome = result.at(slot, run);
            ASSERT_EQ(outcome.error, "");
            EXPECT_EQ(tally(outcome, reference(runs[run].cache, runs[run].start, runs[run].count)).matching,
                      runs[run].count);
        }
    }
}

TEST(DeviceSweep, AnUnstableDeviceFailsAloneAndTheOthersStillPass) {
    // The stand-in's knob: device 1 reads some Words back with a bit flipped.
    const WorkerEnvironment unstableSecond{{"POCL_DEVICES", "pthread pthread"}, {"STANDIN_CORRUPT_READS", "1"}};
    kernelsweep::SweepSetup setup = setupFor(sampleKernels(), {"Init1"});
    setup.selection.device = "all";
    const SliceRequest run = acrossCacheEnd("Init1");
    const SweepResult result = sweep(setup, {run});
    ASSERT_EQ(result.failure, SetupFailure::none) << result.message;
    ASSERT_EQ(result.devices.size(), 2u);
    const std::vector<std::uint32_t> expected = reference(run.cache, run.start, run.count);

    const ItemTally steady = tally(result.at(0, 0), expected);
    EXPECT_EQ(steady.matching, run.count);

    const ItemTally unstable = tally(result.at(1, 0), expected);
    // The unstable device wrote every item and no guard item, yet some differ. Its matching and
    // differing counts add up to the whole range.
    EXPECT_GT(unstable.differing.size(), 0u);
    EXPECT_EQ(unstable.unwritten, 0u);
    EXPECT_EQ(unstable.guardItemsWritten, 0u);
    EXPECT_EQ(unstable.matching + unstable.differing.size(), run.count);
}

}  // namespace

namespace {

TEST(DeviceSweep, AWorkerThatNeverGetsReadyFailsTheSetupWithItsEnd) {
    // The temporary directory holds the substitute worker programs.
    testproc::TempDir dir;
    // A program that takes the worker's arguments, writes a few bytes that
    // are no whole message, and ends.
    dir.write("talks_nonsense", "#!/bin/sh\nprintf 'not a message' >&3\nexit 4\n");
    // The script must be executable so that it runs and ends with its own status 4.
    chmod(dir.file("talks_nonsense").c_str(), 0755);
    // Each worker program ends before it sends a ready message, and the expected status is
    // reported as the worker's end.
    const struct {
        std::string program;
        const char* end;
    } cases[] = {
        {"/bin/true", "exited with status 0"},
        {dir.file("no_such_program"), "exited with status 127"},
        {dir.file("talks_nonsense"), "exited with status 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        kernelsweep::SweepSetup setup = setupFor(sampleKernels(), {"Init1"});
        setup.workerProgram = c.program;
        const SweepResult result = sweep(setup, {kernelcheckLaunch("Init1")});
        EXPECT_EQ(result.failure, SetupFailure::workerFailed);
        EXPECT_EQ(result.message, std::string("the worker for device slot 0 did not get ready: ") + c.end);
    }
}

}  // namespace

namespace {

// A repeat alone gets a fresh program: a kernel that counts items in a
// program-scope variable nothing resets fails its second launch in a worker,
// and passes the same launch repeated alone, every time.
TEST(DeviceSweep, RunAloneStartsAFreshProgramForEveryCall) {
    // The kernel keeps a count in a program-scope variable that persists between launches in one
    // program.
    const std::string kernel = "persistent_counter";
    const SliceRequest launch = runOf(kernel, testCache(), 0, 256);
    kernelsweep::SetupReport failure;
    auto device =
        kernelsweep::DeviceSweep::open(setupFor(sampleHelpers() + renamedKernel(kernel, kernel), {kernel}), failure);
    ASSERT_TRUE(device) << failure.message << failure.buildLog;
    const kernelsweep::CacheSource caches =
        [](const kernelsweep::CacheChoice& cache) -> const std::vector<std::uint8_t>& { return cacheBytes(cache); };
    const std::vector<std::uint32_t> expected = reference(testCache(), 0, 256);

    std::vector<kernelsweep::SliceOutcome> inOneWorker;
    // Two identical launches in one worker: the first matches all 256 items, the second does not,
    // because the count carried over.
    ASSERT_TRUE(device->run({launch, launch}, caches, [&](std::size_t, std::size_t, kernelsweep::SliceOutcome&& o) {
        inOneWorker.push_back(std::move(o));
    }));
    ASSERT_EQ(inOneWorker.size(), 2u);
    EXPECT_EQ(tally(inOneWorker[0], expected).matching, 256u);
    EXPECT_LT(tally(inOneWorker[1], expected).matching, 256u) << "the counter carried over";

    // Each runAlone call matches all 256 items again, so each call starts from a new program.
    for (int repeat = 0; repeat < 2; ++repeat) {
        SCOPED_TRACE(repeat);
        std::vector<kernelsweep::SliceOutcome> alone;
        // runAlone takes the device slot, the runs, the cache source and the callback; it delivers
        // slot 0 and index 0 for this single run.
        ASSERT_TRUE(device->runAlone(0, {launch}, caches,
                                     [&](std::size_t slot, std::size_t index, kernelsweep::SliceOutcome&& o) {
                                         EXPECT_EQ(slot, 0u);
                                         EXPECT_EQ(index, 0u);
                                         alone.push_back(std::move(o));
                                     }));
        ASSERT_EQ(alone.size(), 1u);
        EXPECT_EQ(alone[0].error, "");
        EXPECT_EQ(tally(alone[0], expected).matching, 256u);
    }
}

}  // namespace
