/*
 * Encodes and decodes each message between the parent and a worker with wire::Writer and
 * wire::Reader. Every decode reads its fields in exactly the order its encode writes them and ends
 * with Reader::complete(). A payload that is short, has bytes left over or carries a length that
 * does not fit is therefore rejected as a whole. Decoding also refuses list counts above
 * kMaxListLength and enum values beyond the known range. A field added to a message must go in at
 * the same place in both functions, and booleans travel as a u32 of 1 or 0.
 */
#include "kernelsweep/device/worker_messages.h"

namespace kernelsweep {
namespace {

using wire::Reader;
using wire::Writer;

// No list in a message comes near this; a larger count is a corrupt payload.
constexpr std::uint64_t kMaxListLength = 1u << 20;

// These are declared ahead because put() for KernelFigures uses them before their definitions.
void putStrings(Writer& w, const std::vector<std::string>& list);
bool takeStrings(Reader& r, std::vector<std::string>& list);

// Five u64s come first, then the cache space and the flag as u32s, then the warnings as a counted
// list; takeKernelFigures reads them back in this order.
void put(Writer& w, const KernelFigures& figures) {
    w.u64(figures.privateMemBytes)
        .u64(figures.localMemBytes)
        .u64(figures.preferredMultiple)
        .u64(figures.maxWorkGroupSize);
    w.u64(figures.requiredWorkGroupSize);
    w.u32(static_cast<std::uint32_t>(figures.cacheSpace));
    w.u32(figures.argumentTypesCompared ? 1 : 0);
    putStrings(w, figures.signatureWarnings);
}

KernelFigures takeKernelFigures(Reader& r) {
    KernelFigures figures;
    figures.privateMemBytes = r.u64();
    figures.localMemBytes = r.u64();
    figures.preferredMultiple = r.u64();
    figures.maxWorkGroupSize = r.u64();
    figures.requiredWorkGroupSize = r.u64();
    const std::uint32_t space = r.u32();
    // A space this program does not know is as good as no answer.
    figures.cacheSpace =
        space <= static_cast<std::uint32_t>(CacheSpace::other) ? static_cast<CacheSpace>(space) : CacheSpace::unknown;
    figures.argumentTypesCompared = r.u32() != 0;
    takeStrings(r, figures.signatureWarnings);
    return figures;
}

void putKernelFiguresList(Writer& w, const std::vector<KernelFigures>& figures) {
    w.u64(figures.size());
    for (const KernelFigures& f : figures)
        put(w, f);
}

// A count under the limit but past the payload's end still runs the loop, pushing zeroed figures
// from the failed reader. The caller's complete() then rejects the payload.
bool takeKernelFiguresList(Reader& r, std::vector<KernelFigures>& figures) {
    const std::uint64_t count = r.u64();
    if (count > kMaxListLength) return false;
    // The list is cleared only after the count passes, so a refused count leaves the old contents
    // in place.
    figures.clear();
    for (std::uint64_t i = 0; i < count; ++i)
        figures.push_back(takeKernelFigures(r));
    return true;
}

void putStrings(Writer& w, const std::vector<std::string>& list) {
    w.u64(list.size());
    for (const std::string& s : list)
        w.text(s);
}

bool takeStrings(Reader& r, std::vector<std::string>& list) {
    const std::uint64_t count = r.u64();
    if (count > kMaxListLength) return false;
    list.clear();
    for (std::uint64_t i = 0; i < count; ++i)
        list.push_back(r.text());
    return true;
}

}  // namespace

// The order is: the three selection strings, slot, source, options, kernel names, counted
// contracts, largest cache, the helper flag, log path and the per-slice flag.
std::string encode(const WorkerHello& hello) {
    Writer w;
    w.text(hello.selection.platform).text(hello.selection.device).text(hello.selection.type);
    w.u32(hello.deviceSlot).text(hello.sourceText).text(hello.buildOptions);
    putStrings(w, hello.kernels);
    w.u64(hello.contracts.size());
    for (const ContractKind contract : hello.contracts) w.u32(static_cast<std::uint32_t>(contract));
    w.u64(hello.largestCacheBytes).u32(hello.cacheSpacesOnly ? 1 : 0);
    w.text(hello.deviceLogPath).u32(hello.workerPerSlice ? 1 : 0);
    return w.payload();
}

bool decode(const std::string& payload, WorkerHello& hello) {
    Reader r(payload);
    hello.selection.platform = r.text();
    hello.selection.device = r.text();
    hello.selection.type = r.text();
    hello.deviceSlot = r.u32();
    hello.sourceText = r.text();
    hello.buildOptions = r.text();
    if (!takeStrings(r, hello.kernels)) return false;
    const std::uint64_t contracts = r.u64();
    // A hello with more contracts than kernel names is refused before any contract is read.
    if (contracts > hello.kernels.size()) return false;
    hello.contracts.clear();
    for (std::uint64_t i = 0; i < contracts; ++i) {
        const std::uint32_t contract = r.u32();
        // Each contract must index kernelContracts(). For example, with 3 entries, values 0 to 2
        // pass and 3 fails the decode.
        if (contract >= kernelContracts().size()) return false;
        hello.contracts.push_back(static_cast<ContractKind>(contract));
    }
    hello.largestCacheBytes = r.u64();
    hello.cacheSpacesOnly = r.u32() != 0;
    hello.deviceLogPath = r.text();
    hello.workerPerSlice = r.u32() != 0;
    return r.complete();
}

std::string encode(const SliceMessage& request) {
    Writer w;
    const SliceRequest& s = request.range;
    // The optional epoch goes as a presence flag and then a value (0 when absent), so the layout
    // never changes: no epoch writes 0,0 and epoch 7 writes 1,7.
    w.text(s.kernel).u32(s.cache.epoch.has_value() ? 1 : 0).u32(s.cache.epoch.value_or(0));
    w.u32(s.cache.items).u32(s.start).u32(s.count).u32(s.localSize).u32(s.warmUp ? 1 : 0).u32(s.exactGlobalSize ? 1 : 0);
    w.u32(request.kernelSlot).u32(request.carriesCache ? 1 : 0).bytes(request.cacheBytes);
    return w.payload();
}

bool decode(const std::string& payload, SliceMessage& request) {
    Reader r(payload);
    SliceRequest& s = request.range;
    s.kernel = r.text();
    const bool hasEpoch = r.u32() != 0;
    const std::uint32_t epoch = r.u32();
    // Both u32s are read whatever the flag says, which keeps the reader aligned with encode.
    s.cache.epoch = hasEpoch ? std::optional<std::uint32_t>(epoch) : std::nullopt;
    s.cache.items = r.u32();
    s.start = r.u32();
    s.count = r.u32();
    s.localSize = r.u32();
    s.warmUp = r.u32() != 0;
    s.exactGlobalSize = r.u32() != 0;
    request.kernelSlot = r.u32();
    request.carriesCache = r.u32() != 0;
    request.cacheBytes = r.bytes();
    return r.complete();
}

std::string encode(const std::vector<DeviceInfo>& devices) {
    Writer w;
    w.u64(devices.size());
    for (const DeviceInfo& d : devices) {
        w.u32(d.index).text(d.name).text(d.platformName).text(d.vendor).text(d.driverVersion).text(d.pciAddress);
        w.u64(d.maxAllocBytes).u64(d.globalMemBytes);
        // maxWorkGroupSize goes as a u64 whatever the width of std::size_t is, and decode casts it
        // back.
        w.u64(d.maxWorkGroupSize).u32(d.computeUnits).u64(d.localMemBytes).u64(d.maxConstantBytes);
        w.text(d.openclCVersion).text(d.extensions).u32(d.nonUniformWorkGroups ? 1 : 0);
    }
    return w.payload();
}

bool decode(const std::string& payload, std::vector<DeviceInfo>& devices) {
    Reader r(payload);
    const std::uint64_t count = r.u64();
    // A refused count returns before devices is cleared.
    if (count > kMaxListLength) return false;
    devices.clear();
    for (std::uint64_t i = 0; i < count; ++i) {
        DeviceInfo d;
        d.index = r.u32();
        d.name = r.text();
        d.platformName = r.text();
        d.vendor = r.text();
        d.driverVersion = r.text();
        d.pciAddress = r.text();
        d.maxAllocBytes = r.u64();
        d.globalMemBytes = r.u64();
        d.maxWorkGroupSize = static_cast<std::size_t>(r.u64());
        d.computeUnits = r.u32();
        d.localMemBytes = r.u64();
        d.maxConstantBytes = r.u64();
        d.openclCVersion = r.text();
        d.extensions = r.text();
        d.nonUniformWorkGroups = r.u32() != 0;
        devices.push_back(std::move(d));
    }
    return r.complete();
}

std::string encode(const std::vector<KernelFigures>& figures) {
    Writer w;
    putKernelFiguresList(w, figures);
    return w.payload();
}

bool decode(const std::string& payload, std::vector<KernelFigures>& figures) {
    // Decoding the list and then checking complete() makes any bytes after the last figures fail
    // the decode.
    Reader r(payload);
    if (!takeKernelFiguresList(r, figures)) return false;
    return r.complete();
}

std::string encode(const SetupReport& report) {
    Writer w;
    w.u32(static_cast<std::uint32_t>(report.failure)).text(report.message).text(report.buildLog);
    return w.payload();
}

bool decode(const std::string& payload, SetupReport& report) {
    Reader r(payload);
    const std::uint32_t failure = r.u32();
    // Failure values above SetupFailure::wrongSignature make the whole report unreadable, rather
    // than being read as a different failure.
    if (failure > static_cast<std::uint32_t>(SetupFailure::wrongSignature)) return false;
    report.failure = static_cast<SetupFailure>(failure);
    report.message = r.text();
    report.buildLog = r.text();
    return r.complete();
}

std::string encode(const SliceProgress& progress) {
    Writer w;
    // The fields are itemsDone, secondsDone and launchItems: two u64s around an f64.
    w.u64(progress.itemsDone).f64(progress.secondsDone).u64(progress.launchItems);
    return w.payload();
}

bool decode(const std::string& payload, SliceProgress& progress) {
    Reader r(payload);
    progress.itemsDone = r.u64();
    progress.secondsDone = r.f64();
    progress.launchItems = r.u64();
    return r.complete();
}

std::string encode(const SliceOutcome& outcome) {
    Writer w;
    w.text(outcome.error).words(outcome.words).words(outcome.guard).u32(outcome.guardItems).u32(outcome.fillPattern);
    w.words(outcome.launchItems);
    // Seconds have no array helper, so they go as a u64 count and then one f64 each, read back
    // under the same list limit.
    w.u64(outcome.launchSeconds.size());
    for (double seconds : outcome.launchSeconds)
        w.f64(seconds);
    w.text(outcome.deviceLog).text(outcome.workerOutput);
    return w.payload();
}

bool decode(const std::string& payload, SliceOutcome& outcome) {
    Reader r(payload);
    outcome.error = r.text();
    outcome.words = r.words();
    outcome.guard = r.words();
    outcome.guardItems = r.u32();
    outcome.fillPattern = r.u32();
    outcome.launchItems = r.words();
    const std::uint64_t launches = r.u64();
    if (launches > kMaxListLength) return false;
    outcome.launchSeconds.clear();
    for (std::uint64_t i = 0; i < launches; ++i)
        outcome.launchSeconds.push_back(r.f64());
    outcome.deviceLog = r.text();
    outcome.workerOutput = r.text();
    return r.complete();
}

std::string encode(const SearchLaunchMessage& m) {
    Writer w;
    // Slots, flags and sizes go in a fixed order. The dataset and header go as counted byte arrays
    // even when carriesDataset is false, so both ends keep one layout.
    w.u32(m.kernelSlot).u32(m.carriesDataset ? 1 : 0).u32(m.synthetic ? 1 : 0).u64(m.datasetItems);
    w.bytes(m.datasetBytes).bytes(m.header).u64(m.startNonce).u64(m.globalSize).u32(m.localSize).u64(m.target);
    w.u32(m.capacity).u32(m.measureBound ? 1 : 0).u32(m.warmUp ? 1 : 0);
    w.u32(m.datasetKernelSlot).bytes(m.cacheBytes);
    return w.payload();
}

bool decode(const std::string& payload, SearchLaunchMessage& m) {
    Reader r(payload);
    m.kernelSlot = r.u32();
    m.carriesDataset = r.u32() != 0;
    m.synthetic = r.u32() != 0;
    m.datasetItems = r.u64();
    m.datasetBytes = r.bytes();
    m.header = r.bytes();
    m.startNonce = r.u64();
    m.globalSize = r.u64();
    m.localSize = r.u32();
    m.target = r.u64();
    m.capacity = r.u32();
    m.measureBound = r.u32() != 0;
    m.warmUp = r.u32() != 0;
    m.datasetKernelSlot = r.u32();
    m.cacheBytes = r.bytes();
    // Besides a complete payload, the header must be exactly 32 bytes; any other length fails the
    // decode.
    return r.complete() && m.header.size() == 32;
}

std::string encode(const SearchFoundMessage& m) {
    Writer w;
    // builtDataset goes last, after the log and output text.
    w.text(m.error).words(m.found).u32(m.fillPattern).f64(m.seconds).u64(m.boundPages).f64(m.boundSeconds);
    w.u32(m.cpuDevice ? 1 : 0).text(m.deviceLog).text(m.workerOutput).words(m.builtDataset);
    return w.payload();
}

bool decode(const std::string& payload, SearchFoundMessage& m) {
    Reader r(payload);
    m.error = r.text();
    m.found = r.words();
    m.fillPattern = r.u32();
    m.seconds = r.f64();
    m.boundPages = r.u64();
    m.boundSeconds = r.f64();
    m.cpuDevice = r.u32() != 0;
    m.deviceLog = r.text();
    m.workerOutput = r.text();
    m.builtDataset = r.words();
    return r.complete();
}

}  // namespace kernelsweep
