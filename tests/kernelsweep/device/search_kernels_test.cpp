// Search kernels on the stand-in GPU, each launch checked against the host's
// search: a right kernel passes every scenario, and each faulty kernel of
// search_kernels/ fails the scenario that shows its mistake, with the missed
// and false solutions named as the fault makes them.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel_sources.h"
#include "kernelsweep/check/search_hints.h"
#include "kernelsweep/app/search_run.h"
#include "kernelsweep/device/page_read_rate.h"
#include "kernelsweep/reference/host_search_dataset.h"
#include "kernelsweep/device/search_launch.h"
#include "opencl_host/platform_choice.h"
#include "opencl_host/program_build.h"
#include "refhash/search_hash.h"
#include "refhash/search_solutions.h"

namespace kernelsweep {
namespace {

// The first nonce whose high 32-bit word is nonzero.
constexpr std::uint64_t k32 = std::uint64_t{1} << 32;

// The battery is built once on first call; an unknown name throws, which fails the calling test.
const SearchScenario& scenarioNamed(const std::string& name) {
    static const std::vector<SearchScenario> battery = searchBattery();
    for (const SearchScenario& s : battery)
        if (s.name == name) return s;
    throw std::runtime_error("no scenario " + name);
}

// The battery's scenarios that a small device runs in seconds (the dataset
// past 4 GiB has a test of its own).
std::vector<SearchScenario> everydayScenarios() {
    std::vector<SearchScenario> all = searchBattery();
    // Drops every scenario whose dataset is synthetic, keeping only uploaded ones.
    all.erase(std::remove_if(all.begin(), all.end(), [](const SearchScenario& s) { return s.dataset.synthetic; }),
              all.end());
    return all;
}

// The host's dataset and the device's copy of it, made once per dataset.
struct Dataset {
    HostSearchDataset host;
    // An empty pointer marks a dataset not yet made, and datasetOf fills both members together.
    std::unique_ptr<SearchDevice> device;
};

// A single process-wide GPU context and queue, taken from the first GPU of the platform that
// findPlatform matches for "amd". Datasets are cached by item count and synthetic flag, so each is
// made and put on the device once, and it stays resident across all tests in the process.
class StandInGpu {
  public:
    static StandInGpu& get() {
        static StandInGpu gpu;
        return gpu;
    }
    cl::Context context;
    cl::Device device;
    cl::CommandQueue queue;
    std::map<std::pair<std::uint64_t, bool>, Dataset> datasets;

    Dataset& datasetOf(const SearchDatasetChoice& choice) {
        // operator[] default-constructs the entry on first use.
        Dataset& d = datasets[{choice.items, choice.synthetic}];
        if (!d.device) {
            d.host = HostSearchDataset::make(choice);
            d.device = std::make_unique<SearchDevice>(context, device, queue);
            std::string error;
            const refhash::SearchDataset view = d.host.view();
            // Synthetic datasets are generated on the device from the page count alone; the others
            // are copied up from the items the host holds.
            const bool made = choice.synthetic ? d.device->fillSyntheticDataset(view.pages(), error)
                                               : d.device->uploadDataset(view.heldItems(), view.items(), error);
            if (!made) throw std::runtime_error(error);
        }
        return d;
    }

  private:
    // Throws when there is no matching platform or no GPU on it, so every test that needs the
    // device fails instead of running elsewhere.
    StandInGpu() {
        std::vector<cl::Platform> platforms;
        cl::Platform::get(&platforms);
        const auto match = opencl_host::findPlatform(platforms, "amd");
        if (!match.found) throw std::runtime_error("no stand-in platform");
        std::vector<cl::Device> devices;
        platforms[match.index].getDevices(CL_DEVICE_TYPE_GPU, &devices);
        if (devices.empty()) throw std::runtime_error("no stand-in GPU");
        device = devices.front();
        cl_int status = CL_SUCCESS;
        context = cl::Context(device, nullptr, nullptr, nullptr, &status);
        queue = cl::CommandQueue(context, device, CL_QUEUE_PROFILING_ENABLE, &status);
        if (status != CL_SUCCESS) throw std::runtime_error("no context on the stand-in GPU");
    }
};

cl::Kernel buildSearch(const std::string& source) {
    StandInGpu& gpu = StandInGpu::get();
    cl_int status = CL_SUCCESS;
    // The source is compiled with OpenCL C 2.0 and warnings as errors, and a failed build throws
    // with the device's build log.
    cl::Program program(gpu.context, cl::Program::Sources{{source.c_str(), source.size()}}, &status);
    if (status == CL_SUCCESS) status = opencl_host::buildForDevice(program, gpu.device, "-cl-std=CL2.0 -Werror");
    if (status != CL_SUCCESS) {
        cl_int logStatus = CL_SUCCESS;
        throw std::runtime_error("build failed: " + opencl_host::buildLog(program, gpu.device, logStatus));
    }
    return opencl_host::createKernel(program, "Search", status);
}

// A scenario run by a kernel on the stand-in, through the same fold as the
// program's, with the host's solutions of every nonce beside it.
struct Outcome {
    SearchRunRecord record;
    std::vector<refhash::Solution> solutions;
    const SearchTally& tally() const { return record.tally; }
};

Outcome runScenario(cl::Kernel& kernel, const SearchScenario& s) {
    Dataset& dataset = StandInGpu::get().datasetOf(s.dataset);
    SearchDevice& device = *dataset.device;
    // The launcher sets the header and then launches. If either step fails it returns a reply that
    // carries only the error text; on success it passes on the found entries, the time and
    // kFoundFillPattern so the fold can tell unwritten slots apart.
    const SearchLauncher launcher = [&](const SearchLaunchOrder& order) {
        SearchLaunchReply reply;
        SearchLaunchResult result;
        if (!device.setHeader(order.header, reply.error) ||
            !device.launch(kernel,
                           {order.launch.nonces.first, order.launch.nonces.count, order.localSize, order.launch.target,
                            order.launch.capacity},
                           result, reply.error))
            return reply;
        reply.found = std::move(result.found);
        reply.fillPattern = kFoundFillPattern;
        reply.seconds = result.seconds;
        return reply;
    };
    Outcome out;
    out.record = runSearchScenario(s, dataset.host.view(), launcher);
    // Host solutions use the target the run recorded, so both sides are judged against the same
    // threshold.
    out.solutions = refhash::findSolutions(dataset.host.view(), s.header, s.start, s.count, out.record.target);
    return out;
}

std::vector<std::uint64_t> missedNonces(const SearchTally& tally) {
    std::vector<std::uint64_t> nonces;
    for (const NonceHash& m : tally.missed) nonces.push_back(m.nonce);
    return nonces;
}

// Keeps the host's order of solutions, so the result compares directly with the tally's missed
// list.
std::vector<std::uint64_t> solutionsWhere(const Outcome& out, const std::function<bool(std::uint64_t)>& pred) {
    std::vector<std::uint64_t> nonces;
    for (const auto& s : out.solutions)
        if (pred(s.nonce)) nonces.push_back(s.nonce);
    return nonces;
}

TEST(SearchKernels, RightKernelsPassEveryScenario) {
    const std::vector<std::pair<std::string, std::string>> kernels = {
        {"the sample", sweeptest::sampleSearchKernel()},
        {"right_search", sweeptest::searchKernel("right_search")},
    };
    for (const auto& [name, source] : kernels) {
        cl::Kernel kernel = buildSearch(source);
        for (const SearchScenario& s : everydayScenarios()) {
            SCOPED_TRACE(name + " on " + s.name);
            const Outcome out = runScenario(kernel, s);
            ASSERT_EQ(out.record.error, "");
            EXPECT_TRUE(out.record.passed());
            EXPECT_GT(out.tally().expected, 0u);
            // The count of found solutions has to equal the host's count only when the scenario
            // has no window.
            if (s.windowNonces == 0) {
                EXPECT_EQ(out.tally().foundCount, out.solutions.size());
            }
            // Capacity bounds what a launch can report, so a right kernel reports at least
            // min(solutions, capacity) correctly: for example, 40 solutions at capacity 16 need at
            // least 16.
            EXPECT_GE(out.tally().reportedRight, std::min<std::uint64_t>(out.solutions.size(), s.capacity));
        }
    }
}

// What a faulty kernel's launch must show: checked beside the host's solutions.
using Expectation = std::function<void(const Outcome&)>;

struct FaultCase {
    std::string kernel;
    std::string scenario;
    Expectation expect;
    std::vector<HintKind> hints;  // the shape hints of the run's own solutions
};

// A kernel that hashes every nonce wrongly: its reports solve only by chance,
// so nearly every solution is missed and nearly every report is false.
void hashesWrong(const Outcome& out) {
    // Every solution not reported correctly must be named missed, and every wrong report must be
    // named false. Fewer than a quarter may be right by chance: with 40 solutions, at most 9.
    EXPECT_EQ(out.tally().missedCount, out.solutions.size() - out.tally().reportedRight);
    EXPECT_EQ(out.tally().falseCount, out.tally().reported - out.tally().reportedRight);
    EXPECT_LT(out.tally().reportedRight * 4, out.solutions.size());
}

// The header as a kernel that reorders it reads it.
using HeaderReorder = std::function<refhash::SearchHeader(const refhash::SearchHeader&)>;

// A kernel that reads the header reordered reports exactly the solutions of
// the reordered header: the check names the right ones missed and the rest
// of its reports false.
Expectation readsHeaderAs(const HeaderReorder& reorder) {
    // Recomputes the solutions the reordered header gives, using the run's target. set_difference
    // expects both lists in ascending order, so this check relies on findSolutions listing nonces
    // that way.
    return [reorder](const Outcome& out) {
        const SearchScenario& s = scenarioNamed("header-bytes-differ");
        std::vector<std::uint64_t> theirs;
        for (const auto& sol : refhash::findSolutions(StandInGpu::get().datasetOf(s.dataset).host.view(),
                                                      reorder(s.header), s.start, s.count, out.record.target))
            theirs.push_back(sol.nonce);
        std::vector<std::uint64_t> ours;
        for (const auto& sol : out.solutions) ours.push_back(sol.nonce);
        std::vector<std::uint64_t> missed, falseOnes;
        std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(), std::back_inserter(missed));
        std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(), std::back_inserter(falseOnes));
        // An empty missed list would mean the scenario's header does not bring out the reordering.
        ASSERT_FALSE(missed.empty());
        EXPECT_EQ(missedNonces(out.tally()), missed);
        std::vector<std::uint64_t> reportedFalse;
        for (const FalseSolution& f : out.tally().falseSolutions) reportedFalse.push_back(f.nonce);
        EXPECT_EQ(reportedFalse, falseOnes);
    };
}

refhash::SearchHeader bytesSwappedInWords(const refhash::SearchHeader& h) {
    refhash::SearchHeader out{};
    // Reverses the bytes inside each 4-byte word: output byte 0 reads byte 3, and output byte 5
    // reads byte 4 + 3 - 1 = 6. The header length must be a multiple of 4.
    for (std::size_t i = 0; i < h.size(); ++i) out[i] = h[i / 4 * 4 + 3 - i % 4];
    return out;
}

refhash::SearchHeader wordsSwappedInPairs(const refhash::SearchHeader& h) {
    refhash::SearchHeader out{};
    // Swaps the two 4-byte words of each 8-byte group: output byte 0 reads byte 4, and output byte
    // 12 reads 8 + (16 % 8) = byte 8. The header length must be a multiple of 8.
    for (std::size_t i = 0; i < h.size(); ++i) out[i] = h[(i / 8) * 8 + (i + 4) % 8];
    return out;
}

TEST(SearchKernels, EachMistakeFailsItsScenarioWithTheSolutionsItGetsWrongNamed) {
    const std::vector<FaultCase> cases = {
        {"carry_lost", "across-2^32",
         [](const Outcome& out) {
             // The missed solutions must be exactly those at or past 2^32, in the host's order.
             EXPECT_EQ(missedNonces(out.tally()), solutionsWhere(out, [](std::uint64_t n) { return n >= k32; }));
             EXPECT_GT(out.tally().falseCount, 0u);
             for (const FalseSolution& f : out.tally().falseSolutions) {
                 EXPECT_TRUE(f.outsideLaunch);
                 EXPECT_LT(f.nonce, 2048u);  // the nonce past 2^32 with its carry lost
             }
         },
         {HintKind::nonceHighWord}},
        {"nonce_kept_32bit", "high-word-set",
         [](const Outcome& out) {
             hashesWrong(out);
             // With the high word dropped, no false report can carry a nonce past 2^32.
             for (const FalseSolution& f : out.tally().falseSolutions) EXPECT_LT(f.nonce, k32);
         },
         {HintKind::nonceHighWord}},
        {"target_exclusive", "target-at-a-solution",
         [](const Outcome& out) {
             std::vector<std::uint64_t> atTarget;
             for (const auto& s : out.solutions)
                 if (refhash::hashHead(s.finalHash) == out.record.target) atTarget.push_back(s.nonce);
             // The scenario must put exactly one solution's hash head equal to the target; an
             // exclusive comparison misses only that one and reports nothing false.
             ASSERT_EQ(atTarget.size(), 1u);
             EXPECT_EQ(missedNonces(out.tally()), atTarget);
             EXPECT_EQ(out.tally().falseCount, 0u);
         },
         {HintKind::targetExclusive}},
        {"entries_past_capacity", "every-nonce-solves",
         [](const Outcome& out) {
             // Writes past capacity land in the guard and are counted there, while the reported
             // entries stay right, so nothing is missed, left unnamed or false.
             EXPECT_GT(out.tally().guardWordsWritten, 0u);
             EXPECT_GT(out.tally().guardSolutions, 0u);
             EXPECT_EQ(out.tally().missedCount + out.tally().missedUnnamed + out.tally().falseCount, 0u);
         },
         {HintKind::pastCapacity}},
        {"skips_every_1000th", "many-solutions",
         [](const Outcome& out) {
             const auto skipped = solutionsWhere(out, [](std::uint64_t n) { return n % 1000 == 0; });
             ASSERT_FALSE(skipped.empty());
             // Nonces that are multiples of 1000 are the only ones missed, and the found count
             // falls short by exactly their number.
             EXPECT_EQ(missedNonces(out.tally()), skipped);
             EXPECT_EQ(out.tally().falseCount, 0u);
             EXPECT_EQ(out.tally().foundCount, out.solutions.size() - skipped.size());
         },
         {HintKind::countShort}},
        {"page_index_masked", "prime-pages", hashesWrong, {}},
        {"header_byte_order", "header-bytes-differ", readsHeaderAs(bytesSwappedInWords), {}},
        {"header_word_order", "header-bytes-differ", readsHeaderAs(wordsSwappedInPairs), {}},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.kernel + " on " + c.scenario);
        cl::Kernel kernel = buildSearch(sweeptest::searchKernel(c.kernel));
        const Outcome out = runScenario(kernel, scenarioNamed(c.scenario));
        ASSERT_EQ(out.record.error, "");
        EXPECT_FALSE(out.record.passed());
        c.expect(out);
        std::vector<HintKind> kinds;
        for (const Hint& hint : out.record.candidateHints) kinds.push_back(hint.kind);
        // Hint kinds are compared in order, so an extra or reordered hint fails the case.
        EXPECT_EQ(kinds, c.hints);
    }
}

}  // namespace
}  // namespace kernelsweep

namespace kernelsweep {
namespace {

// Faults that only some datasets or headers bring out are named from the runs
// of a kernel taken together.
TEST(SearchKernels, FaultsOnlySomeScenariosShowAreNamedAcrossRuns) {
    const std::vector<std::string> names = {"uniform-header", "header-bytes-differ", "prime-pages"};
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, HintKind>>>> cases = {
        {"right_search", {}},
        {"page_index_masked", {{"prime-pages", HintKind::pageMask}}},
        {"header_byte_order", {{"header-bytes-differ", HintKind::headerOrder}, {"prime-pages", HintKind::headerOrder}}},
    };
    for (const auto& [kernelName, expected] : cases) {
        SCOPED_TRACE(kernelName);
        cl::Kernel kernel = buildSearch(sweeptest::searchKernel(kernelName));
        std::vector<SearchRunDigest> digests;
        for (const std::string& name : names) {
            const SearchScenario& s = scenarioNamed(name);
            const Outcome out = runScenario(kernel, s);
            ASSERT_EQ(out.record.error, "");
            SearchRunDigest d;
            d.kernel = kernelName;
            // A digest counts pages as half the dataset's items: for example, 1<<17 items make
            // 65536 pages.
            d.pages = s.dataset.items / 2;
            d.headerBytesDiffer = s.header != uniformHeader();
            d.passed = out.record.passed();
            digests.push_back(d);
        }
        std::vector<std::pair<std::string, HintKind>> found;
        // Each hint comes with the index of its digest, which is mapped back to the scenario name
        // through names; right_search must yield none.
        for (const auto& [index, hint] : findSearchSweepHints(digests)) found.push_back({names[index], hint.kind});
        EXPECT_EQ(found, expected);
    }
}

}  // namespace
}  // namespace kernelsweep

namespace kernelsweep {
namespace {

// A synthetic dataset of 4.5 GiB on the device (peak memory of the test
// process: that buffer, 4.7 GiB measured; the host reads the same pages from
// the generator and holds none). Run alone.
TEST(SearchKernelsOverFourGiB, APageOffsetIn32BitsMissesWhatTheRightKernelFinds) {
    const SearchScenario& large = scenarioNamed("dataset-over-4GiB");
    const std::uint64_t bytes = datasetBytes(large.dataset);
    const auto maxAlloc = StandInGpu::get().device.getInfo<CL_DEVICE_MAX_MEM_ALLOC_SIZE>();
    if (maxAlloc < bytes)
        GTEST_SKIP() << "the device allocates at most " << maxAlloc << " bytes at once, the dataset needs " << bytes;

    cl::Kernel right = buildSearch(sweeptest::searchKernel("right_search"));
    const Outcome passing = runScenario(right, large);
    ASSERT_EQ(passing.record.error, "");
    EXPECT_TRUE(passing.record.passed());
    EXPECT_GT(passing.solutions.size(), 0u);

    cl::Kernel narrow = buildSearch(sweeptest::searchKernel("page_offset_32bit"));
    const Outcome failing = runScenario(narrow, large);
    ASSERT_EQ(failing.record.error, "");
    EXPECT_FALSE(failing.record.passed());
    // The narrow kernel's misses must follow the same pattern as a kernel that hashes every nonce
    // wrongly.
    hashesWrong(failing);
}

}  // namespace
}  // namespace kernelsweep

namespace kernelsweep {
namespace {

// The page-read probe reads what it is asked to over the dataset's buffer,
// and its rate bounds a search kernel's. No timing is asserted: the figures
// are printed, the counts checked.
TEST(SearchKernels, PageReadsBoundTheHashRate) {
    StandInGpu& gpu = StandInGpu::get();
    SearchDatasetChoice choice;
    choice.synthetic = true;
    // 1<<17 items give 1<<16 pages, the count that the sequential copy below must report.
    choice.items = 1u << 17;
    SearchDevice& device = *gpu.datasetOf(choice).device;
    PageReadRate reads;
    std::string error;
    ASSERT_TRUE(measurePageReads(gpu.context, gpu.device, gpu.queue, device.dataset(), device.pages(), 1u << 14, 64, 3,
                                 reads, error))
        << error;
    // Pages read are the product of the first two counts: 16384 × 64 = 1,048,576.
    EXPECT_EQ(reads.pages, (1u << 14) * 64u);
    EXPECT_GT(reads.seconds, 0);
    PageReadRate copy;
    ASSERT_TRUE(measureSequentialCopy(gpu.context, gpu.device, gpu.queue, device.dataset(), device.pages(), 3, copy, error))
        << error;
    EXPECT_EQ(copy.pages, 1u << 16);

    cl::Kernel kernel = buildSearch(sweeptest::searchKernel("right_search"));
    refhash::SearchHeader header{};
    ASSERT_TRUE(device.setHeader(header, error)) << error;
    SearchLaunchResult result;
    // The launch takes its fields in the order used by the launcher above: first nonce 0, 16384
    // nonces, local size 64, target 0 and capacity 16, over a zeroed header.
    ASSERT_TRUE(device.launch(kernel, {0, 1u << 14, 64, 0, 16}, result, error)) << error;
    ASSERT_GT(result.seconds, 0);
    // Only printed: the hash rate is 16384 nonces divided by the launch's seconds, set beside the
    // probe's bound.
    std::cout << "stand-in: random page reads " << reads.pagesPerSecond() << " pages/s, sequential copy "
              << copy.pagesPerSecond() << " pages/s; search "
              << static_cast<double>(1u << 14) / result.seconds << " H/s against a bound of " << reads.hashBound()
              << " H/s\n";
}

}  // namespace
}  // namespace kernelsweep
