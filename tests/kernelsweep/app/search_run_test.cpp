// A search scenario's launches and checks, in process: the device side is a
// simulation that searches with the host's own refhash (the right hashes),
// with one kind of kernel mistake placed in it at a time.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kernelsweep/app/search_run.h"
#include "refhash/search_hash.h"

namespace kernelsweep {
namespace {

// Unused words of the found buffer are left at this value, and each reply reports it as its
// fillPattern.
constexpr std::uint32_t kFill = 0x3CA5A5C3u;

// Which nonce work-item g hashes and reports, and whether a hash head solves.
struct SimulatedKernel {
    // With these defaults the kernel is right: no nonce is skipped, work-item g hashes start + g,
    // and a head solves when it is at most the target.
    std::function<bool(std::uint64_t nonce)> skips = [](std::uint64_t) { return false; };
    std::function<std::uint64_t(std::uint64_t start, std::uint64_t g)> nonceOf = [](std::uint64_t start,
                                                                                    std::uint64_t g) { return start + g; };
    std::function<bool(std::uint64_t head, std::uint64_t target)> solves = [](std::uint64_t head, std::uint64_t target) {
        return head <= target;
    };
};

// The lambda holds dataset by reference and orders as a pointer, so both must outlive every
// launch; kernel is captured by copy.
SearchLauncher simulatedDevice(const refhash::SearchDataset& dataset, const SimulatedKernel& kernel,
                               std::vector<SearchLaunchOrder>* orders = nullptr) {
    return [&dataset, kernel, orders](const SearchLaunchOrder& order) {
        if (orders != nullptr) orders->push_back(order);
        SearchLaunchReply reply;
        reply.fillPattern = kFill;
        // The buffer holds a count word, then two words for each slot of capacity, then 64 spare
        // words, all preset to kFill; for example capacity 8 gives 1 + 16 + 64 = 81 words.
        reply.found.assign(1 + 2 * std::size_t{order.launch.capacity} + 64, kFill);
        reply.found[0] = 0;
        for (std::uint64_t g = 0; g < order.launch.nonces.count; ++g) {
            const std::uint64_t nonce = kernel.nonceOf(order.launch.nonces.first, g);
            if (kernel.skips(nonce)) continue;
            const auto hash = refhash::searchHash(dataset, order.header, nonce).finalHash;
            if (!kernel.solves(refhash::hashHead(hash), order.launch.target)) continue;
            // The count keeps rising past capacity while only the first capacity solutions are
            // stored, so found[0] can be larger than the number of pairs in the buffer.
            const std::uint32_t k = reply.found[0]++;
            if (k < order.launch.capacity) {
                // Each stored nonce takes two words, low 32 bits first, then high 32 bits.
                reply.found[1 + 2 * k] = static_cast<std::uint32_t>(nonce);
                reply.found[2 + 2 * k] = static_cast<std::uint32_t>(nonce >> 32);
            }
        }
        reply.seconds = 0.001;
        return reply;
    };
}

// Scenarios are looked up by name in a battery that is built once on first use; an unknown name
// throws runtime_error.
const SearchScenario& batteryScenario(const std::string& name) {
    static const std::vector<SearchScenario> battery = searchBattery();
    for (const SearchScenario& s : battery)
        if (s.name == name) return s;
    throw std::runtime_error("no scenario " + name);
}

std::vector<HintKind> kindsOf(const std::vector<Hint>& hints) {
    std::vector<HintKind> kinds;
    for (const Hint& hint : hints) kinds.push_back(hint.kind);
    return kinds;
}

const refhash::SearchDataset& smallDataset() {
    // One small synthetic dataset is built once and shared by every test, and the launchers keep
    // references to it.
    static const refhash::SearchDataset dataset = refhash::SearchDataset::synthetic(4093);
    return dataset;
}

TEST(SearchRun, ARightKernelPassesTheBatterysLaunchShapes) {
    for (const std::string name : {"uniform-header", "across-2^32", "target-at-a-solution", "every-nonce-solves",
                                   "long-range"}) {
        SCOPED_TRACE(name);
        const SearchScenario& s = batteryScenario(name);
        std::vector<SearchLaunchOrder> orders;
        const SearchRunRecord record = runSearchScenario(s, smallDataset(), simulatedDevice(smallDataset(), {}, &orders));
        EXPECT_TRUE(record.passed()) << record.error;
        EXPECT_EQ(record.tally.searched, s.count);
        // There is one order per launch of launchNonces, rounded up; for example a count of 10 at
        // 4 per launch gives 3 orders.
        EXPECT_EQ(orders.size(), (s.count + s.launchNonces - 1) / s.launchNonces);
        EXPECT_EQ(orders.front().launch.nonces.first, s.start);
        EXPECT_EQ(orders.back().launch.nonces.last(), s.start + s.count - 1);
        // Every nonce is verified exactly when the scenario has no window.
        EXPECT_EQ(record.tally.everyNonceVerified, s.windowNonces == 0);
        EXPECT_EQ(record.tally.reported, record.tally.reportedRight);
        EXPECT_GT(record.hashesPerSecond(), 0);
    }
}

TEST(SearchRun, TheTargetAtASolutionIsThatSolutionsHead) {
    const SearchScenario& s = batteryScenario("target-at-a-solution");
    const SearchRunRecord record = runSearchScenario(s, smallDataset(), simulatedDevice(smallDataset(), {}));
    EXPECT_EQ(record.tally.expected, s.targetAtSolution);
    ASSERT_TRUE(record.passed());
    // The record's target is expected to differ from the scenario's target field, since this
    // scenario's target is placed at a solution's head.
    EXPECT_NE(record.target, s.target);
}

TEST(SearchRun, MistakesAreFoundThroughEveryLaunch) {
    struct Case {
        std::string name;
        std::string scenario;
        SimulatedKernel kernel;
        std::vector<HintKind> hints;
        std::function<void(const SearchRunRecord&)> expect;
    };
    SimulatedKernel skips1000;
    skips1000.skips = [](std::uint64_t nonce) { return nonce % 1000 == 0; };
    SimulatedKernel carryLost;
    carryLost.nonceOf = [](std::uint64_t start, std::uint64_t g) {
        // carryLost keeps start's high word and wraps only the low word. For example, start
        // 0xFFFFFFFE and g 3 give nonce 0x1 instead of 0x100000001, so nonces at or above 2^32 are
        // missed.
        return (start & ~0xFFFFFFFFull) | static_cast<std::uint32_t>(start + g);
    };
    SimulatedKernel lessThan;
    // Comparing with < instead of <= drops a head that equals the target exactly.
    lessThan.solves = [](std::uint64_t head, std::uint64_t target) { return head < target; };
    const std::vector<Case> cases = {
        {"skips every 1000th, over windows", "long-range", skips1000, {HintKind::countShort},
         [](const SearchRunRecord& r) {
             EXPECT_GT(r.tally.missedCount, 0u);
             for (const NonceHash& m : r.tally.missed) EXPECT_EQ(m.nonce % 1000, 0u);
             EXPECT_EQ(r.tally.falseCount, 0u);
             EXPECT_FALSE(r.tally.everyNonceVerified);
         }},
        {"carry lost", "across-2^32", carryLost, {HintKind::nonceHighWord},
         [](const SearchRunRecord& r) {
             for (const NonceHash& m : r.tally.missed) EXPECT_GE(m.nonce, std::uint64_t{1} << 32);
         }},
        {"< for <=", "target-at-a-solution", lessThan, {HintKind::targetExclusive},
         [](const SearchRunRecord& r) {
             ASSERT_EQ(r.tally.missed.size(), 1u);
             // The single missed solution is the one whose head equals the target.
             EXPECT_EQ(refhash::hashHead(r.tally.missed[0].hash), r.target);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchRunRecord record =
            runSearchScenario(batteryScenario(c.scenario), smallDataset(), simulatedDevice(smallDataset(), c.kernel));
        EXPECT_FALSE(record.passed());
        EXPECT_EQ(kindsOf(record.candidateHints), c.hints);
        c.expect(record);
    }
}

TEST(SearchRun, AFailedLaunchEndsTheRunWithItsError) {
    int launches = 0;
    const SearchLauncher failing = [&](const SearchLaunchOrder&) {
        SearchLaunchReply reply;
        // Only the second launch fails. Its buffer is still shaped as for a capacity of 8192, so
        // the reply is well formed apart from the error.
        if (++launches == 2) reply.error = "CL_OUT_OF_RESOURCES (-5) from clEnqueueNDRangeKernel";
        reply.found.assign(1 + 2 * 8192 + 64, kFill);
        reply.found[0] = 0;
        reply.fillPattern = kFill;
        return reply;
    };
    const SearchRunRecord record = runSearchScenario(batteryScenario("long-range"), smallDataset(), failing);
    EXPECT_EQ(launches, 2);
    EXPECT_EQ(record.error, "CL_OUT_OF_RESOURCES (-5) from clEnqueueNDRangeKernel");
    EXPECT_FALSE(record.passed());
    // Only the first launch is tallied; the failing launch ends the run without being counted.
    EXPECT_EQ(record.tally.launches, 1u);
}

}  // namespace
}  // namespace kernelsweep
