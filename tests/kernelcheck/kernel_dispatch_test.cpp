// The Cache on the device, the reference row, and one run of each kernel:
// which calls, with which arguments, in which order, and what the rows show
// when a step fails.

#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kernelcheck/device_setup.h"
#include "kernelcheck/kernel_build.h"
#include "kernelcheck/kernel_dispatch.h"
#include "refhash/dataset_item.h"
#include "run_fixture.h"

using namespace kernelcheck;

using namespace refhash;

namespace {

std::string pointerText(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

bool isReferenceCall(const std::string& function) {
    return function.rfind("clRetain", 0) == 0 || function.rfind("clRelease", 0) == 0;
}

class Dispatch : public InKernelsDirectory {
  protected:
    // Sets up the device and builds the kernels as the tool does, then runs
    // the dispatch; returns its standard error.
    std::string runDispatch(const fakecl::Script& script) {
        fakecl::reset(script);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        setupDevice(run_.platforms, run_.defDevice, run_.context, run_.queue);
        buildKernels(run_.context, run_.defDevice, run_.strSource, run_.sources, run_.program, run_.kernelInit1,
                     run_.kernelInit2);
        ::testing::internal::GetCapturedStderr();
        ::testing::internal::GetCapturedStdout();
        callsBefore_ = fakecl::calls().size();

        ::testing::internal::CaptureStderr();
        dispatchKernels(run_.context, run_.queue, run_.kernelInit1, run_.kernelInit2, run_.cache, run_.result,
                        run_.blocks.data(), run_.resBlocks.data());
        return ::testing::internal::GetCapturedStderr();
    }

    // The dispatch's calls, without reference counting.
    std::vector<fakecl::Call> dispatchCalls() const {
        std::vector<fakecl::Call> calls;
        for (std::size_t i = callsBefore_; i < fakecl::calls().size(); ++i) {
            if (!isReferenceCall(fakecl::calls()[i].function)) calls.push_back(fakecl::calls()[i]);
        }
        return calls;
    }

    const std::uint32_t* row(std::size_t r) const { return run_.resBlocks.data() + r * kRowWords; }

    RunObjects run_;
    std::size_t callsBefore_ = 0;
};

struct ExpectedCall {
    const char* function;
    std::vector<std::pair<std::string, std::string>> args;
};

TEST_F(Dispatch, WritesTheCacheOnceThenRunsEachKernelWithItsArgumentsWaitAndBlockingRead) {
    runDispatch(fakecl::Script{});

    const std::string memSize = std::to_string(sizeof(cl_mem));
    const auto kernelRun = [&](const std::string& kernel, const void* rowStart) {
        return std::vector<ExpectedCall>{
            {"clEnqueueWriteBuffer",  // the result cleared before the launch
             {{"command_queue", "queue#1"},
              {"buffer", "buffer#2"},
              {"blocking_write", "CL_TRUE"},
              {"offset", "0"},
              {"size", "4096"}}},
            {"clSetKernelArg",
             {{"kernel", kernel}, {"arg_index", "0"}, {"arg_size", memSize}, {"arg_value", "buffer#1"}}},
            {"clSetKernelArg",
             {{"kernel", kernel}, {"arg_index", "1"}, {"arg_size", memSize}, {"arg_value", "buffer#2"}}},
            {"clSetKernelArg", {{"kernel", kernel}, {"arg_index", "2"}, {"arg_size", "4"}, {"arg_value", "12345"}}},
            {"clSetKernelArg", {{"kernel", kernel}, {"arg_index", "3"}, {"arg_size", "4"}, {"arg_value", "64"}}},
            {"clSetKernelArg", {{"kernel", kernel}, {"arg_index", "4"}, {"arg_size", "4"}, {"arg_value", "0"}}},
            {"clEnqueueNDRangeKernel",
             {{"command_queue", "queue#1"},
              {"kernel", kernel},
              {"work_dim", "1"},
              {"global_work_offset", "null"},
              {"global_work_size", "64"},
              {"local_work_size", "64"},
              {"num_events_in_wait_list", "0"},
              {"event_wait_list", "null"},
              {"event", "null"}}},
            {"clFinish", {{"command_queue", "queue#1"}}},
            {"clEnqueueReadBuffer",
             {{"command_queue", "queue#1"},
              {"buffer", "buffer#2"},
              {"blocking_read", "CL_TRUE"},
              {"offset", "0"},
              {"size", "4096"},
              {"ptr", pointerText(rowStart)},
              {"num_events_in_wait_list", "0"},
              {"event_wait_list", "null"},
              {"event", "null"}}},
        };
    };
    std::vector<ExpectedCall> expected = {
        {"clCreateBuffer",
         {{"context", "context#1"}, {"flags", "CL_MEM_READ_WRITE"}, {"size", "790080"}, {"host_ptr", "null"}}},
        {"clCreateBuffer",
         {{"context", "context#1"}, {"flags", "CL_MEM_READ_WRITE"}, {"size", "4096"}, {"host_ptr", "null"}}},
        {"clEnqueueWriteBuffer",
         {{"command_queue", "queue#1"},
          {"buffer", "buffer#1"},
          {"blocking_write", "CL_TRUE"},
          {"offset", "0"},
          {"size", "790080"},
          {"ptr", pointerText(run_.blocks.data())},
          {"num_events_in_wait_list", "0"},
          {"event_wait_list", "null"},
          {"event", "null"}}},
    };
    for (const auto& call : kernelRun("kernel#1", row(1)))
        expected.push_back(call);
    for (const auto& call : kernelRun("kernel#2", row(2)))
        expected.push_back(call);

    const std::vector<fakecl::Call> actual = dispatchCalls();
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i) + ": " + expected[i].function);
        EXPECT_EQ(actual[i].function, expected[i].function);
        EXPECT_EQ(actual[i].status, CL_SUCCESS);
        for (const auto& [name, value] : expected[i].args)
            EXPECT_EQ(actual[i].arg(name), value) << name;
    }

    // What travelled: the whole Cache to the device, each kernel's output into
    // its own row, and the host's items into row 0.
    EXPECT_EQ(fakecl::bufferContents("buffer#1"), run_.blocks);
    for (std::uint32_t w = 0; w < kRowWords; ++w) {
        ASSERT_EQ(row(1)[w], 0x11110000u + w) << "row 1, Word " << w;
        ASSERT_EQ(row(2)[w], 0x22220000u + w) << "row 2, Word " << w;
    }
    for (std::uint32_t item = 0; item < kItemsCompared; ++item) {
        std::uint32_t reference[16];
        deriveItem(run_.blocks.data(), kCacheItems, item, reference);
        ASSERT_EQ(std::memcmp(reference, row(0) + item * 16, sizeof reference), 0) << "item " << item;
    }
}

enum class RowShows { OwnOutput, Zeros };

struct DispatchFailureCase {
    const char* label;
    std::vector<std::string> kernelsInSource;  // empty list: both
    std::vector<fakecl::FailRule> failures;
    RowShows row1;
    RowShows row2;
    std::vector<const char*> stderrLines;  // all of them, in order, without "kernelcheck: "
};

void PrintTo(const DispatchFailureCase& c, std::ostream* out) {
    *out << c.label;
}

const DispatchFailureCase kDispatchFailureCases[] = {
    {"Init2Missing", {"Init1"}, {}, RowShows::OwnOutput, RowShows::Zeros, {"kernel Init2 missing; launch skipped"}},
    {"Init1Missing", {"Init2"}, {}, RowShows::Zeros, RowShows::OwnOutput, {"kernel Init1 missing; launch skipped"}},
    {"Init1LaunchRefused",
     {},
     {{"clEnqueueNDRangeKernel", 1, CL_INVALID_WORK_GROUP_SIZE}},
     RowShows::Zeros,
     RowShows::OwnOutput,
     {"clEnqueueNDRangeKernel (Init1) failed: CL_INVALID_WORK_GROUP_SIZE (-54)"}},
    // Without the clearing, row 2 would show Init1's output here.
    {"Init2LaunchRefused",
     {},
     {{"clEnqueueNDRangeKernel", 2, CL_OUT_OF_RESOURCES}},
     RowShows::OwnOutput,
     RowShows::Zeros,
     {"clEnqueueNDRangeKernel (Init2) failed: CL_OUT_OF_RESOURCES (-5)"}},
    {"ArgumentRefused",
     {},
     {{"clSetKernelArg", 3, CL_INVALID_ARG_SIZE}},
     RowShows::Zeros,
     RowShows::OwnOutput,
     {"clSetKernelArg (Init1, argument 2) failed: CL_INVALID_ARG_SIZE (-51)",
      "clEnqueueNDRangeKernel (Init1) failed: CL_INVALID_KERNEL_ARGS (-52)"}},
    {"WaitFails",
     {},
     {{"clFinish", 2, CL_OUT_OF_RESOURCES}},
     RowShows::OwnOutput,
     RowShows::OwnOutput,
     {"clFinish (Init2) failed: CL_OUT_OF_RESOURCES (-5)"}},
    {"ReadBackFails",
     {},
     {{"clEnqueueReadBuffer", 1, CL_OUT_OF_RESOURCES}},
     RowShows::Zeros,
     RowShows::OwnOutput,
     {"clEnqueueReadBuffer (Init1) failed: CL_OUT_OF_RESOURCES (-5)"}},
    {"ClearingFails",
     {},
     {{"clEnqueueWriteBuffer", 2, CL_OUT_OF_RESOURCES}},
     RowShows::OwnOutput,
     RowShows::OwnOutput,
     {"clEnqueueWriteBuffer (clearing result before Init1) failed: CL_OUT_OF_RESOURCES (-5)"}},
    // Neither the clearing nor the launch reached result, which still holds
    // Init1's output: reading it back would show Init2 as a match.
    {"ClearingAndLaunchFail",
     {},
     {{"clEnqueueWriteBuffer", 3, CL_OUT_OF_RESOURCES}, {"clEnqueueNDRangeKernel", 2, CL_OUT_OF_RESOURCES}},
     RowShows::OwnOutput,
     RowShows::Zeros,
     {"clEnqueueWriteBuffer (clearing result before Init2) failed: CL_OUT_OF_RESOURCES (-5)",
      "clEnqueueNDRangeKernel (Init2) failed: CL_OUT_OF_RESOURCES (-5)",
      "result neither cleared nor written by Init2; read-back skipped"}},
    {"CacheWriteFails",
     {},
     {{"clEnqueueWriteBuffer", 1, CL_MEM_OBJECT_ALLOCATION_FAILURE}},
     RowShows::OwnOutput,
     RowShows::OwnOutput,
     {"clEnqueueWriteBuffer (cache) failed: CL_MEM_OBJECT_ALLOCATION_FAILURE (-4)"}},
    {"CacheBufferNotMade",
     {},
     {{"clCreateBuffer", 1, CL_INVALID_BUFFER_SIZE}},
     RowShows::Zeros,
     RowShows::Zeros,
     {"clCreateBuffer (cache) failed: CL_INVALID_BUFFER_SIZE (-61)",
      "no command queue or cache buffer; Cache not copied to the device", "no cache buffer; Init1 not launched",
      "no cache buffer; Init2 not launched"}},
    {"ResultBufferNotMade",
     {},
     {{"clCreateBuffer", 2, CL_OUT_OF_HOST_MEMORY}},
     RowShows::Zeros,
     RowShows::Zeros,
     {"clCreateBuffer (result) failed: CL_OUT_OF_HOST_MEMORY (-6)", "no command queue or result buffer; Init1 not run",
      "no command queue or result buffer; Init2 not run"}},
};

class DispatchFailure : public Dispatch, public ::testing::WithParamInterface<DispatchFailureCase> {};

TEST_P(DispatchFailure, RowShowsZerosNotOldDataAndTheStepIsNamed) {
    const DispatchFailureCase& c = GetParam();
    fakecl::Script script;
    if (!c.kernelsInSource.empty()) {
        std::vector<fakecl::ScriptedKernel> kept;
        for (const auto& kernel : script.kernels) {
            for (const std::string& name : c.kernelsInSource) {
                if (kernel.name == name) kept.push_back(kernel);
            }
        }
        script.kernels = kept;
    }
    script.failures = c.failures;
    const std::string errors = runDispatch(script);

    const std::uint32_t bases[] = {0, 0x11110000u, 0x22220000u};
    const RowShows shows[] = {RowShows::OwnOutput, c.row1, c.row2};
    for (std::size_t r = 1; r <= 2; ++r) {
        for (std::uint32_t w = 0; w < kRowWords; ++w) {
            const std::uint32_t expected = shows[r] == RowShows::Zeros ? 0u : bases[r] + w;
            ASSERT_EQ(row(r)[w], expected) << "row " << r << ", Word " << w;
        }
    }
    // Every line, so that a false alarm shows as well as a missing one.
    std::string expectedErrors;
    for (const char* line : c.stderrLines)
        expectedErrors += std::string("kernelcheck: ") + line + "\n";
    EXPECT_EQ(errors, expectedErrors);
    EXPECT_EQ(callsOnBadHandles(fakecl::calls()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Steps, DispatchFailure, ::testing::ValuesIn(kDispatchFailureCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
