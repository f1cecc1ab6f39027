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
#include "kernelsweep/check/search_check.h"
#include "kernelsweep/check/search_hints.h"
#include "kernelsweep/check/search_tally.h"
#include "kernelsweep/device/page_read_rate.h"
#include "kernelsweep/device/search_launch.h"
#include "opencl_host/platform_choice.h"
#include "opencl_host/program_build.h"
#include "refhash/search_hash.h"
#include "refhash/search_solutions.h"

namespace kernelsweep {
namespace {

constexpr std::uint64_t k32 = std::uint64_t{1} << 32;

// A launch shape and its dataset and header.
struct Scenario {
    std::string name;
    std::uint32_t pages = 4096;
    bool headerBytesDiffer = true;
    std::uint64_t start = 0;
    std::uint64_t count = 4096;
    std::uint32_t localSize = 64;
    std::uint64_t target = std::uint64_t{1} << 60;  // about one nonce in 16 solves
    std::uint32_t capacity = 1024;
    std::size_t targetAtSolution = 0;  // >0: the target is the head of the range's n-th smallest hash
};

const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> all = [] {
        std::vector<Scenario> s;
        Scenario uniform;
        uniform.name = "uniform-header";
        uniform.headerBytesDiffer = false;
        s.push_back(uniform);
        Scenario differ;
        differ.name = "header-bytes-differ";
        s.push_back(differ);
        Scenario crossing;
        crossing.name = "across-2^32";
        crossing.start = k32 - 2048;
        s.push_back(crossing);
        Scenario high;
        high.name = "high-word-set";
        high.start = 0xAB00000000ull + 12345;
        s.push_back(high);
        Scenario atSolution;
        atSolution.name = "target-at-a-solution";
        atSolution.targetAtSolution = 12;
        s.push_back(atSolution);
        Scenario every;
        every.name = "every-nonce-solves";
        every.target = ~std::uint64_t{0};
        every.capacity = 100;
        every.count = 1024;
        s.push_back(every);
        Scenario many;
        many.name = "many-solutions";
        many.count = 1u << 16;
        many.localSize = 256;
        many.target = std::uint64_t{1} << 62;
        many.capacity = 1u << 15;
        s.push_back(many);
        Scenario prime;
        prime.name = "prime-pages";
        prime.pages = 4093;
        s.push_back(prime);
        return s;
    }();
    return all;
}

const Scenario& scenarioNamed(const std::string& name) {
    for (const Scenario& s : scenarios())
        if (s.name == name) return s;
    throw std::runtime_error("no scenario " + name);
}

refhash::SearchHeader headerOf(const Scenario& s) {
    refhash::SearchHeader header{};
    for (std::size_t i = 0; i < header.size(); ++i)
        header[i] = s.headerBytesDiffer ? static_cast<std::uint8_t>(0x11 * (i % 16) + i / 16) : 0x5A;
    return header;
}

// One launch of a kernel over a scenario, checked over every nonce.
struct Outcome {
    SearchLaunch launch;
    SearchLaunchCheck check;
    std::vector<refhash::Solution> solutions;  // the host's
    std::string error;
};

class StandInGpu {
  public:
    static StandInGpu& get() {
        static StandInGpu gpu;
        return gpu;
    }
    cl::Context context;
    cl::Device device;
    cl::CommandQueue queue;
    std::map<std::uint32_t, std::unique_ptr<SearchDevice>> byPages;  // a dataset per page count

    SearchDevice& withPages(std::uint32_t pages) {
        auto& slot = byPages[pages];
        if (!slot) {
            slot = std::make_unique<SearchDevice>(context, device, queue);
            std::string error;
            if (!slot->fillSyntheticDataset(pages, error)) throw std::runtime_error(error);
        }
        return *slot;
    }

  private:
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
    cl::Program program(gpu.context, cl::Program::Sources{{source.c_str(), source.size()}}, &status);
    if (status == CL_SUCCESS) status = opencl_host::buildForDevice(program, gpu.device, "-cl-std=CL2.0 -Werror");
    if (status != CL_SUCCESS) {
        cl_int logStatus = CL_SUCCESS;
        throw std::runtime_error("build failed: " + opencl_host::buildLog(program, gpu.device, logStatus));
    }
    return opencl_host::createKernel(program, "Search", status);
}

Outcome runScenario(cl::Kernel& kernel, const Scenario& s) {
    SearchDevice& device = StandInGpu::get().withPages(s.pages);
    const refhash::SearchDataset dataset = refhash::SearchDataset::synthetic(s.pages);
    const refhash::SearchHeader header = headerOf(s);
    Outcome out;
    out.launch = {{s.start, s.count}, s.target, s.capacity};
    if (s.targetAtSolution > 0) {
        std::vector<refhash::SearchResult> results(s.count);
        refhash::searchNoncesParallel(dataset, header, s.start, s.count, results.data());
        std::vector<std::uint64_t> heads;
        for (const auto& r : results) heads.push_back(refhash::hashHead(r.finalHash));
        std::nth_element(heads.begin(), heads.begin() + static_cast<std::ptrdiff_t>(s.targetAtSolution - 1), heads.end());
        out.launch.target = heads[s.targetAtSolution - 1];
    }
    out.solutions = refhash::findSolutions(dataset, header, s.start, s.count, out.launch.target);

    std::string error;
    SearchLaunchResult result;
    if (!device.setHeader(header, error) ||
        !device.launch(kernel, {s.start, s.count, s.localSize, out.launch.target, s.capacity}, result, error)) {
        out.error = error;
        return out;
    }
    HostEvidence host;
    host.windows = {out.launch.nonces};
    for (const auto& solution : out.solutions) host.solutions.push_back({solution.nonce, solution.finalHash});
    const NonceHasher hasher = [&](std::uint64_t nonce) { return refhash::searchHash(dataset, header, nonce).finalHash; };
    out.check = checkSearchLaunch(out.launch, host, {result.found, kFoundFillPattern}, hasher);
    return out;
}

std::vector<std::uint64_t> missedNonces(const SearchLaunchCheck& check) {
    std::vector<std::uint64_t> nonces;
    for (const NonceHash& m : check.missed) nonces.push_back(m.nonce);
    return nonces;
}

std::vector<std::uint64_t> solutionsWhere(const Outcome& out, const std::function<bool(std::uint64_t)>& pred) {
    std::vector<std::uint64_t> nonces;
    for (const auto& s : out.solutions)
        if (pred(s.nonce)) nonces.push_back(s.nonce);
    return nonces;
}

TEST(SearchKernels, ARightKernelPassesEveryScenario) {
    cl::Kernel kernel = buildSearch(sweeptest::searchKernel("right_search"));
    for (const Scenario& s : scenarios()) {
        SCOPED_TRACE(s.name);
        const Outcome out = runScenario(kernel, s);
        ASSERT_EQ(out.error, "");
        EXPECT_TRUE(out.check.passed());
        EXPECT_EQ(out.check.expected, out.solutions.size());
        EXPECT_EQ(out.check.foundCount, out.solutions.size());
        EXPECT_GT(out.solutions.size(), 0u);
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
    EXPECT_EQ(out.check.missedCount, out.solutions.size() - out.check.reportedRight);
    EXPECT_EQ(out.check.falseCount, out.check.entries - out.check.reportedRight);
    EXPECT_LT(out.check.reportedRight * 4, out.solutions.size());
}

// The header as a kernel that reorders it reads it.
using HeaderReorder = std::function<refhash::SearchHeader(const refhash::SearchHeader&)>;

// A kernel that reads the header reordered reports exactly the solutions of
// the reordered header: the check names the right ones missed and the rest
// of its reports false.
Expectation readsHeaderAs(const HeaderReorder& reorder) {
    return [reorder](const Outcome& out) {
        const Scenario& s = scenarioNamed("header-bytes-differ");
        const auto wrongHeader = reorder(headerOf(s));
        std::vector<std::uint64_t> theirs;
        for (const auto& sol : refhash::findSolutions(refhash::SearchDataset::synthetic(s.pages), wrongHeader, s.start,
                                                      s.count, out.launch.target))
            theirs.push_back(sol.nonce);
        std::vector<std::uint64_t> ours;
        for (const auto& sol : out.solutions) ours.push_back(sol.nonce);
        std::vector<std::uint64_t> missed, falseOnes;
        std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(), std::back_inserter(missed));
        std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(), std::back_inserter(falseOnes));
        ASSERT_FALSE(missed.empty());
        EXPECT_EQ(missedNonces(out.check), missed);
        std::vector<std::uint64_t> reportedFalse;
        for (const FalseSolution& f : out.check.falseSolutions) reportedFalse.push_back(f.nonce);
        EXPECT_EQ(reportedFalse, falseOnes);
    };
}

refhash::SearchHeader bytesSwappedInWords(const refhash::SearchHeader& h) {
    refhash::SearchHeader out{};
    for (std::size_t i = 0; i < h.size(); ++i) out[i] = h[i / 4 * 4 + 3 - i % 4];
    return out;
}

refhash::SearchHeader wordsSwappedInPairs(const refhash::SearchHeader& h) {
    refhash::SearchHeader out{};
    for (std::size_t i = 0; i < h.size(); ++i) out[i] = h[(i / 8) * 8 + (i + 4) % 8];
    return out;
}

TEST(SearchKernels, EachMistakeFailsItsScenarioWithTheSolutionsItGetsWrongNamed) {
    const std::vector<FaultCase> cases = {
        {"carry_lost", "across-2^32",
         [](const Outcome& out) {
             EXPECT_EQ(missedNonces(out.check), solutionsWhere(out, [](std::uint64_t n) { return n >= k32; }));
             EXPECT_GT(out.check.falseCount, 0u);
             for (const FalseSolution& f : out.check.falseSolutions) {
                 EXPECT_TRUE(f.outsideLaunch);
                 EXPECT_LT(f.nonce, 2048u);  // the nonce past 2^32 with its carry lost
             }
         },
         {HintKind::nonceHighWord}},
        {"nonce_kept_32bit", "high-word-set",
         [](const Outcome& out) {
             hashesWrong(out);
             for (const FalseSolution& f : out.check.falseSolutions) EXPECT_LT(f.nonce, k32);
         },
         {HintKind::nonceHighWord}},
        {"target_exclusive", "target-at-a-solution",
         [](const Outcome& out) {
             std::vector<std::uint64_t> atTarget;
             for (const auto& s : out.solutions)
                 if (refhash::hashHead(s.finalHash) == out.launch.target) atTarget.push_back(s.nonce);
             ASSERT_EQ(atTarget.size(), 1u);
             EXPECT_EQ(missedNonces(out.check), atTarget);
             EXPECT_EQ(out.check.falseCount, 0u);
         },
         {HintKind::targetExclusive}},
        {"entries_past_capacity", "every-nonce-solves",
         [](const Outcome& out) {
             EXPECT_GT(out.check.guardWordsWritten, 0u);
             EXPECT_GT(out.check.guardSolutions, 0u);
             EXPECT_EQ(out.check.missedCount + out.check.missedUnnamed + out.check.falseCount, 0u);
         },
         {HintKind::pastCapacity}},
        {"skips_every_1000th", "many-solutions",
         [](const Outcome& out) {
             const auto skipped = solutionsWhere(out, [](std::uint64_t n) { return n % 1000 == 0; });
             ASSERT_FALSE(skipped.empty());
             EXPECT_EQ(missedNonces(out.check), skipped);
             EXPECT_EQ(out.check.falseCount, 0u);
             EXPECT_EQ(out.check.foundCount, out.solutions.size() - skipped.size());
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
        ASSERT_EQ(out.error, "");
        EXPECT_FALSE(out.check.passed());
        c.expect(out);
        SearchTally tally;
        tally.add(out.check, out.launch, {out.launch.nonces});
        std::vector<HintKind> kinds;
        for (const Hint& hint : findSearchHints(tally)) kinds.push_back(hint.kind);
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
            const Scenario& s = scenarioNamed(name);
            const Outcome out = runScenario(kernel, s);
            ASSERT_EQ(out.error, "");
            SearchRunDigest d;
            d.kernel = kernelName;
            d.pages = s.pages;
            d.headerBytesDiffer = s.headerBytesDiffer;
            d.passed = out.check.passed();
            digests.push_back(d);
        }
        std::vector<std::pair<std::string, HintKind>> found;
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
    Scenario large;
    large.name = "dataset-over-4GiB";
    large.pages = (1u << 25) + (1u << 22);
    const std::uint64_t bytes = std::uint64_t{large.pages} * 128;
    const auto maxAlloc = StandInGpu::get().device.getInfo<CL_DEVICE_MAX_MEM_ALLOC_SIZE>();
    if (maxAlloc < bytes)
        GTEST_SKIP() << "the device allocates at most " << maxAlloc << " bytes at once, the dataset needs " << bytes;

    cl::Kernel right = buildSearch(sweeptest::searchKernel("right_search"));
    const Outcome passing = runScenario(right, large);
    ASSERT_EQ(passing.error, "");
    EXPECT_TRUE(passing.check.passed());
    EXPECT_GT(passing.solutions.size(), 0u);

    cl::Kernel narrow = buildSearch(sweeptest::searchKernel("page_offset_32bit"));
    const Outcome failing = runScenario(narrow, large);
    ASSERT_EQ(failing.error, "");
    EXPECT_FALSE(failing.check.passed());
    hashesWrong(failing);
    StandInGpu::get().byPages.erase(large.pages);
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
    SearchDevice& device = gpu.withPages(1u << 16);
    PageReadRate reads;
    std::string error;
    ASSERT_TRUE(measurePageReads(gpu.context, gpu.device, gpu.queue, device.dataset(), device.pages(), 1u << 14, 64, 3,
                                 reads, error))
        << error;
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
    ASSERT_TRUE(device.launch(kernel, {0, 1u << 14, 64, 0, 16}, result, error)) << error;
    ASSERT_GT(result.seconds, 0);
    std::cout << "stand-in: random page reads " << reads.pagesPerSecond() << " pages/s, sequential copy "
              << copy.pagesPerSecond() << " pages/s; search "
              << static_cast<double>(1u << 14) / result.seconds << " H/s against a bound of " << reads.hashBound()
              << " H/s\n";
}

}  // namespace
}  // namespace kernelsweep
