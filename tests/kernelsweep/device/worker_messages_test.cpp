// The messages between kernelsweep and its workers survive the trip, and a
// damaged message is refused rather than read as something else.

#include "kernelsweep/device/worker_messages.h"

#include <gtest/gtest.h>

#include "kernelsweep/device/worker_process.h"

#include <sys/wait.h>
#include <csignal>

namespace {

using namespace kernelsweep;

// Fills each field of an outcome with values near type limits: 0xFFFFFFFF is the largest 32-bit
// word, so a field that was narrowed or sign-extended on the way would come back changed. The
// kernel figures are filled in too, so the test can show that an outcome drops them.
SliceOutcome sampleOutcome() {
    SliceOutcome o;
    o.error = "";
    o.words = {1, 2, 3, 0xFFFFFFFFu};
    o.guard = {0x5A5A5A5Au, 7};
    o.guardItems = 64;
    o.fillPattern = 0x5A5A5A5Au;
    o.launchItems = {960, 1};
    o.launchSeconds = {0.25, 0.5};
    o.deviceLog = "Invalid write of size 4 at local memory address 0x1000000000800";
    o.workerOutput = "hello from Init2\n";
    o.kernelFigures = {16, 32, 64, 4096, 0, kernelsweep::CacheSpace::constant};
    return o;
}

// The range starts at 0xFFFFFC00 and covers 1024 items, so it ends exactly at 4294967296, one past
// the largest 32-bit value. The cache bytes include 0 and 255, so both byte extremes must travel
// unchanged.
SliceMessage sampleRequest() {
    SliceMessage r;
    r.range.kernel = "Init2";
    r.range.cache.epoch = 2047;
    r.range.cache.items = 262139;
    r.range.start = 0xFFFFFC00u;
    r.range.count = 1024;
    r.range.localSize = 256;
    r.range.warmUp = true;
    r.kernelSlot = 1;
    r.carriesCache = true;
    r.cacheBytes = {0, 255, 17};
    return r;
}

// Each message kind goes through encode and decode in turn and is then compared field by field.
// decode reports success through its return value and fills the object passed by reference.
TEST(WorkerMessages, EveryFieldComesBackAsSent) {
    const SliceOutcome sent = sampleOutcome();
    SliceOutcome got;
    ASSERT_TRUE(decode(encode(sent), got));
    EXPECT_EQ(got.words, sent.words);
    EXPECT_EQ(got.guard, sent.guard);
    EXPECT_EQ(got.guardItems, sent.guardItems);
    EXPECT_EQ(got.fillPattern, sent.fillPattern);
    EXPECT_EQ(got.launchItems, sent.launchItems);
    EXPECT_EQ(got.launchSeconds, sent.launchSeconds);
    EXPECT_EQ(got.deviceLog, sent.deviceLog);
    EXPECT_EQ(got.workerOutput, sent.workerOutput);
    // The kernel's figures travel once, in the ready message, never with an outcome.
    EXPECT_EQ(got.kernelFigures.privateMemBytes, 0u);
    EXPECT_EQ(got.kernelFigures.cacheSpace, kernelsweep::CacheSpace::unknown);
    // A default entry comes before a filled one, so the test also sees that an all-zero entry
    // keeps its place and the list keeps its order.
    const std::vector<KernelFigures> ready = {KernelFigures{}, sent.kernelFigures};
    std::vector<KernelFigures> readyBack;
    ASSERT_TRUE(decode(encode(ready), readyBack));
    ASSERT_EQ(readyBack.size(), 2u);
    EXPECT_EQ(readyBack[0].maxWorkGroupSize, 0u);
    EXPECT_EQ(readyBack[1].privateMemBytes, 16u);
    EXPECT_EQ(readyBack[1].localMemBytes, 32u);
    EXPECT_EQ(readyBack[1].preferredMultiple, 64u);
    EXPECT_EQ(readyBack[1].maxWorkGroupSize, 4096u);
    EXPECT_EQ(readyBack[1].cacheSpace, kernelsweep::CacheSpace::constant);

    const SliceMessage request = sampleRequest();
    SliceMessage back;
    ASSERT_TRUE(decode(encode(request), back));
    EXPECT_EQ(back.range.kernel, "Init2");
    // The epoch is an optional, so 2047 must come back both present and equal.
    EXPECT_EQ(back.range.cache.epoch, std::optional<std::uint32_t>(2047));
    EXPECT_EQ(back.range.cache.items, 262139u);
    EXPECT_EQ(back.range.start, 0xFFFFFC00u);
    EXPECT_EQ(back.range.count, 1024u);
    EXPECT_EQ(back.range.localSize, 256u);
    EXPECT_TRUE(back.range.warmUp);
    EXPECT_EQ(back.kernelSlot, 1u);
    EXPECT_TRUE(back.carriesCache);
    EXPECT_EQ(back.cacheBytes, request.cacheBytes);

    // With the epoch removed, the request must decode to an absent epoch, which shows that absence
    // travels as absence and not as some number.
    SliceMessage generated = request;
    generated.range.cache.epoch.reset();
    ASSERT_TRUE(decode(encode(generated), back));
    EXPECT_FALSE(back.range.cache.epoch.has_value());

    WorkerHello hello;
    hello.selection = {"stand-in", "all", "cpu"};
    hello.deviceSlot = 2;
    // The source text has a NUL inside its 11 bytes, and the kernel list ends with an empty name.
    // A string cut at its first NUL, or an empty entry that was dropped, would fail the
    // comparisons below.
    hello.sourceText = std::string("kernel\0text", 11);
    hello.buildOptions = "-cl-std=CL2.0";
    hello.kernels = {"Init1", "Init2", ""};
    hello.contracts = {ContractKind::search, ContractKind::datasetItems};
    hello.largestCacheBytes = 67109312;
    WorkerHello helloBack;
    ASSERT_TRUE(decode(encode(hello), helloBack));
    EXPECT_EQ(helloBack.contracts, hello.contracts);
    EXPECT_EQ(helloBack.selection.platform, "stand-in");
    EXPECT_EQ(helloBack.selection.device, "all");
    EXPECT_EQ(helloBack.selection.type, "cpu");
    EXPECT_EQ(helloBack.deviceSlot, 2u);
    EXPECT_EQ(helloBack.sourceText, hello.sourceText);
    EXPECT_EQ(helloBack.kernels, hello.kernels);
    EXPECT_EQ(helloBack.largestCacheBytes, 67109312u);

    // The first device is left default-constructed and only the second is filled, so the list must
    // keep both its length of two and its order.
    std::vector<DeviceInfo> devices(2);
    devices[1].index = 5;
    devices[1].name = "gfx1030";
    devices[1].platformName = "AMD";
    devices[1].vendor = "Advanced Micro Devices, Inc.";
    devices[1].driverVersion = "3590.0 (HSA1.1,LC)";
    devices[1].pciAddress = "0000:c3:00.0";
    // 1ull << 33 and 1ull << 34 do not fit in 32 bits, so these sizes must travel as 64-bit
    // values.
    devices[1].maxAllocBytes = 1ull << 33;
    devices[1].globalMemBytes = 1ull << 34;
    devices[1].maxWorkGroupSize = 1024;
    devices[1].computeUnits = 40;
    devices[1].localMemBytes = 65536;
    devices[1].maxConstantBytes = 1ull << 32;
    devices[1].openclCVersion = "OpenCL C 1.2 pocl";
    devices[1].extensions = "cl_khr_fp64 cl_khr_int64_base_atomics";
    devices[1].kernels = {{1, 2, 3, 4, 64, kernelsweep::CacheSpace::global}};
    std::vector<DeviceInfo> devicesBack;
    ASSERT_TRUE(decode(encode(devices), devicesBack));
    ASSERT_EQ(devicesBack.size(), 2u);
    EXPECT_EQ(devicesBack[1].index, 5u);
    EXPECT_EQ(devicesBack[1].name, "gfx1030");
    EXPECT_EQ(devicesBack[1].platformName, "AMD");
    EXPECT_EQ(devicesBack[1].vendor, "Advanced Micro Devices, Inc.");
    EXPECT_EQ(devicesBack[1].driverVersion, "3590.0 (HSA1.1,LC)");
    EXPECT_EQ(devicesBack[1].pciAddress, "0000:c3:00.0");
    EXPECT_EQ(devicesBack[1].maxAllocBytes, 1ull << 33);
    EXPECT_EQ(devicesBack[1].globalMemBytes, 1ull << 34);
    EXPECT_EQ(devicesBack[1].maxWorkGroupSize, 1024u);
    EXPECT_EQ(devicesBack[1].computeUnits, 40u);
    EXPECT_EQ(devicesBack[1].localMemBytes, 65536u);
    EXPECT_EQ(devicesBack[1].maxConstantBytes, 1ull << 32);
    EXPECT_EQ(devicesBack[1].openclCVersion, "OpenCL C 1.2 pocl");
    EXPECT_EQ(devicesBack[1].extensions, "cl_khr_fp64 cl_khr_int64_base_atomics");
    EXPECT_TRUE(devicesBack[1].kernels.empty()) << "the kernels' figures come with the ready message";
    std::vector<KernelFigures> figuresBack;
    // The figures that the device list dropped are sent on their own. By the checks above, the
    // fields run: private, local, preferred multiple, maximum and required work-group size, then
    // the cache space.
    ASSERT_TRUE(decode(encode(devices[1].kernels), figuresBack));
    ASSERT_EQ(figuresBack.size(), 1u);
    EXPECT_EQ(figuresBack[0].maxWorkGroupSize, 4u);
    EXPECT_EQ(figuresBack[0].requiredWorkGroupSize, 64u);
    EXPECT_EQ(figuresBack[0].cacheSpace, kernelsweep::CacheSpace::global);

    SetupReport report{SetupFailure::buildFailed, "the build failed", "line 3: error"};
    SetupReport reportBack;
    ASSERT_TRUE(decode(encode(report), reportBack));
    EXPECT_EQ(reportBack.failure, SetupFailure::buildFailed);
    EXPECT_EQ(reportBack.message, report.message);
    EXPECT_EQ(reportBack.buildLog, report.buildLog);

    // decode needs exactly the encoded bytes, so a payload one byte short, one byte long or empty
    // is refused below.
    const kernelsweep::SliceProgress progress{3840, 1.25, 321};
    kernelsweep::SliceProgress progressBack;
    ASSERT_TRUE(decode(encode(progress), progressBack));
    EXPECT_EQ(progressBack.itemsDone, 3840u);
    EXPECT_EQ(progressBack.secondsDone, 1.25);
    EXPECT_EQ(progressBack.launchItems, 321u);
    const std::string progressBytes = encode(progress);
    EXPECT_FALSE(decode(progressBytes.substr(0, progressBytes.size() - 1), progressBack));
    EXPECT_FALSE(decode(progressBytes + "x", progressBack));
    EXPECT_FALSE(decode(std::string(), progressBack)) << "a progress message always says how far the slice is";
}

// Each payload is cut to nothing, to one byte, to half and to all but its last byte, and then
// extended by one byte; every form must be refused. Only one decode runs per pass, chosen by kind,
// but both targets are declared so that either branch has an object to fill.
TEST(WorkerMessages, TruncatedOrExtendedPayloadsAreRefused) {
    const std::string payloads[] = {encode(sampleOutcome()), encode(sampleRequest())};
    for (std::size_t kind = 0; kind < 2; ++kind) {
        const std::string& whole = payloads[kind];
        for (std::size_t cut : {std::size_t{0}, std::size_t{1}, whole.size() / 2, whole.size() - 1}) {
            SCOPED_TRACE("message " + std::to_string(kind) + " cut to " + std::to_string(cut) + " bytes");
            SliceOutcome outcome;
            SliceMessage request;
            EXPECT_FALSE(kind == 0 ? decode(whole.substr(0, cut), outcome) : decode(whole.substr(0, cut), request));
        }
        SliceOutcome outcome;
        SliceMessage request;
        EXPECT_FALSE(kind == 0 ? decode(whole + "x", outcome) : decode(whole + "x", request));
    }
    // A Word count far beyond the payload must not be believed.
    std::string hugeCount = encode(sampleOutcome());
    // Only one byte of the encoded count changes and the payload length stays the same, so any
    // refusal has to come from the count itself.
    hugeCount[8 + 7] = 0x40;  // after the empty error text's length: the Words' count
    SliceOutcome outcome;
    EXPECT_FALSE(decode(hugeCount, outcome));
}

// A 64-bit start nonce near the top of its range and a target with its highest and lowest bits set
// must survive. synthetic is left at its default, so the test sees false come back before it is
// set to true.
TEST(WorkerMessages, SearchLaunchesAndTheirFoundBuffersComeBackAsSent) {
    SearchLaunchMessage launch;
    launch.kernelSlot = 2;
    launch.carriesDataset = true;
    launch.datasetItems = 8186;
    launch.datasetBytes = {1, 2, 255};
    // The header is 32 zero bytes with only its last byte changed, so a header that was shifted or
    // shortened on the way would show in the comparison.
    launch.header.assign(32, 0);
    launch.header[31] = 0xEE;
    launch.startNonce = 0xFFFFFFFFFFFFF000ull;
    launch.globalSize = 4096;
    launch.localSize = 256;
    launch.target = 0x8000000000000001ull;
    launch.capacity = 77;
    launch.measureBound = true;
    launch.warmUp = true;
    launch.datasetKernelSlot = 1;
    launch.cacheBytes = {9, 8, 7};
    SearchLaunchMessage back;
    ASSERT_TRUE(decode(encode(launch), back));
    EXPECT_EQ(back.kernelSlot, 2u);
    EXPECT_TRUE(back.carriesDataset);
    EXPECT_FALSE(back.synthetic);
    EXPECT_EQ(back.datasetItems, 8186u);
    EXPECT_EQ(back.datasetBytes, launch.datasetBytes);
    EXPECT_EQ(back.header, launch.header);
    EXPECT_EQ(back.startNonce, launch.startNonce);
    EXPECT_EQ(back.globalSize, 4096u);
    EXPECT_EQ(back.localSize, 256u);
    EXPECT_EQ(back.target, launch.target);
    EXPECT_EQ(back.capacity, 77u);
    EXPECT_TRUE(back.measureBound);
    EXPECT_TRUE(back.warmUp);
    EXPECT_EQ(back.datasetKernelSlot, 1u);
    EXPECT_EQ(back.cacheBytes, launch.cacheBytes);
    launch.synthetic = true;
    ASSERT_TRUE(decode(encode(launch), back));
    EXPECT_TRUE(back.synthetic);
    // With one byte removed the header is 31 bytes. encode still yields a payload, and the refusal
    // comes from decode.
    launch.header.pop_back();
    EXPECT_FALSE(decode(encode(launch), back));  // a header is 32 bytes

    // The found list ends with the fill pattern's own value, and the log and output texts carry
    // tabs and newlines; all of them must come back byte for byte.
    SearchFoundMessage found;
    found.error = "CL_OUT_OF_RESOURCES (-5) from clEnqueueNDRangeKernel";
    found.found = {3, 1, 2, 0xA5A5A5A5};
    found.fillPattern = 0xA5A5A5A5;
    found.seconds = 0.25;
    found.boundPages = 1u << 20;
    found.boundSeconds = 0.5;
    found.cpuDevice = true;
    found.deviceLog = "Write-write data race at global memory address";
    found.workerOutput = "\tError:    CL_OUT_OF_RESOURCES\n";
    found.builtDataset = {1, 2, 3, 4};
    SearchFoundMessage foundBack;
    const std::string payload = encode(found);
    ASSERT_TRUE(decode(payload, foundBack));
    EXPECT_EQ(foundBack.error, found.error);
    EXPECT_EQ(foundBack.found, found.found);
    EXPECT_EQ(foundBack.fillPattern, found.fillPattern);
    EXPECT_EQ(foundBack.seconds, 0.25);
    EXPECT_EQ(foundBack.boundPages, found.boundPages);
    EXPECT_EQ(foundBack.boundSeconds, 0.5);
    EXPECT_TRUE(foundBack.cpuDevice);
    EXPECT_EQ(foundBack.deviceLog, found.deviceLog);
    EXPECT_EQ(foundBack.workerOutput, found.workerOutput);
    EXPECT_EQ(foundBack.builtDataset, found.builtDataset);
    EXPECT_FALSE(decode(payload.substr(0, payload.size() - 1), foundBack));
}

// The second frame's 70000-byte payload is more than 65535 and larger than the biggest piece of
// 4096 bytes, so it spans many appends. The stream is fed in pieces of 1, 5 and 4096 bytes, and
// finally all at once.
TEST(WorkerMessages, FramesAreCutWhereverTheStreamBreaks) {
    const std::string first = wire::frameHeader(13, 0);
    const std::string payload(70000, 'p');
    const std::string second = wire::frameHeader(14, payload.size()) + payload;
    const std::string stream = first + second;
    for (std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{4096}, stream.size()}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
        wire::FrameAssembler assembler;
        std::vector<wire::Frame> frames;
        // After each append, next is called until it finds no complete frame. When the whole
        // stream arrives in one piece, both frames come out of that single append.
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            assembler.append(stream.data() + at, std::min(piece, stream.size() - at));
            wire::Frame frame;
            while (assembler.next(frame))
                frames.push_back(frame);
        }
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].type, 13u);
        EXPECT_TRUE(frames[0].payload.empty());
        EXPECT_EQ(frames[1].type, 14u);
        EXPECT_EQ(frames[1].payload, payload);
        // Nothing of the stream is left over: a frame that follows comes out whole and alone.
        const std::string third = wire::frameHeader(15, 3) + "end";
        assembler.append(third.data(), third.size());
        wire::Frame frame;
        // The third frame must come out whole and then next must find nothing, which shows that no
        // bytes of the first two were still held.
        ASSERT_TRUE(assembler.next(frame));
        EXPECT_EQ(frame.type, 15u);
        EXPECT_EQ(frame.payload, "end");
        EXPECT_FALSE(assembler.next(frame));
    }
}

// Each case is a raw wait status in the form sys/wait.h decodes. A signal number alone means the
// process was killed by that signal, and 3 << 8 = 768 puts exit status 3 in the byte above it. The
// expected texts use the Linux numbers 11, 9 and 6.
TEST(WorkerEnd, DescribesSignalsAndExitStatuses) {
    const struct {
        int waitStatus;
        const char* text;
    } kCases[] = {
        {SIGSEGV, "killed by signal 11 (SIGSEGV)"},
        {SIGKILL, "killed by signal 9 (SIGKILL)"},
        {SIGABRT, "killed by signal 6 (SIGABRT)"},
        {3 << 8, "exited with status 3"},
        {0, "exited with status 0"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(describeEnd(c.waitStatus), c.text);
}

}  // namespace
