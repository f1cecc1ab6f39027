// Every OpenCL call the run makes, failed in turn with each of its statuses, on
// the tool linked with the fake layer and run as a process: the road the run
// takes, its standard output to the byte, the failed step on standard error,
// and the references the program took and gave back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "expected_items.h"
#include "expected_outcome.h"
#include "fault_cases.h"
#include "reference_tally.h"
#include "report_parser.h"

namespace faults {
namespace {

// What the scripted kernel of row r ("Init<r>") leaves in the result buffer.
std::vector<std::uint32_t> launchPattern(const fakecl::Script& script, int row) {
    std::vector<std::uint32_t> words(expected::reportedItems * expected::itemWords, 0);
    for (const fakecl::ScriptedKernel& kernel : script.kernels) {
        if (kernel.name != "Init" + std::to_string(row)) continue;
        for (std::size_t w = 0; w < words.size(); ++w) {
            words[w] = kernel.effect.kind == fakecl::LaunchEffect::Kind::Fill
                           ? kernel.effect.value
                           : kernel.effect.value + static_cast<std::uint32_t>(w);
        }
    }
    return words;
}

// The first Word at which two rows differ, for messages.
std::string firstDifference(const std::vector<std::uint32_t>& shown, const std::vector<std::uint32_t>& expected) {
    for (std::size_t w = 0; w < shown.size() && w < expected.size(); ++w) {
        if (shown[w] != expected[w]) {
            std::ostringstream text;
            text << "item " << w / 16 << " Word " << w % 16 << " shows 0x" << std::hex << shown[w] << ", expected 0x"
                 << expected[w];
            return text.str();
        }
    }
    return "sizes differ";
}

std::size_t linesMatching(const std::string& err, const std::string& pattern) {
    const std::regex line(pattern);
    std::istringstream lines(err);
    std::size_t count = 0;
    for (std::string text; std::getline(lines, text);)
        count += std::regex_match(text, line) ? 1 : 0;
    return count;
}

const fakecl::Call* findCall(const std::vector<fakecl::Call>& calls, const std::string& function, unsigned occurrence) {
    for (const fakecl::Call& call : calls) {
        if (call.function == function && call.occurrence == occurrence) return &call;
    }
    return nullptr;
}

class FaultMatrix : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultMatrix, EndsOnTheRoadItsFailureLeadsTo) {
    const FaultCase& fault = GetParam();
    ASSERT_NE(fault.occurrence, 0u) << fault.function
                                    << " is listed among the run's functions, but no baseline "
                                       "run calls it: the matrix cannot fail it";
    fakecl::Script script = baselineScript(fault.baseline);
    script.failures.insert(script.failures.begin(), {fault.function, fault.occurrence, fault.status.status});
    const FakeRun run = runOnFake(script);
    const ExpectedOutcome expected = expectedOutcome(fault);
    const std::vector<fakecl::Call>& calls = run.log.calls;

    ASSERT_TRUE(run.outcome.exited) << "the run crashed or hung\n" << run.outcome.err;
    const fakecl::Call* injected = findCall(calls, fault.function, fault.occurrence);
    ASSERT_NE(injected, nullptr) << "the call to fail was never made";
    ASSERT_EQ(injected->status, fault.status.status) << "the layer did not fail the call";

    // The road and standard output.
    if (expected.road == Road::BuildFailure) {
        EXPECT_EQ(run.outcome.exitStatus, 1);
        EXPECT_EQ(run.outcome.out, "Compiling OpenCl\nError building: " + expected.printedLog + "\n");
        EXPECT_TRUE(findCall(calls, "clCreateKernel", 1) == nullptr) << "the run went on after a failed build";
    } else {
        EXPECT_EQ(run.outcome.exitStatus, 0);
        const ParsedReport report = parseReport(run.outcome.out);
        ASSERT_EQ(report.error, "") << run.outcome.out.substr(0, 400);
        const std::vector<std::uint32_t>& reference = expected::referenceRow();
        EXPECT_TRUE(report.rows[0] == reference) << "row 0: " << firstDifference(report.rows[0], reference);
        for (int row = 1; row <= 2; ++row) {
            const bool zeros = expected.zeroRows.count(row) != 0;
            const std::vector<std::uint32_t> shouldShow =
                zeros ? std::vector<std::uint32_t>(report.rows[row].size(), 0) : launchPattern(script, row);
            EXPECT_TRUE(report.rows[row] == shouldShow)
                << "row " << row << " should show " << (zeros ? "zeros" : "its kernel's output") << ": "
                << firstDifference(report.rows[row], shouldShow);
        }
    }

    // Standard error.
    if (expected.stderrLine.empty()) {
        EXPECT_EQ(run.outcome.err, baselineRun(fault.baseline).outcome.err)
            << "a failure that changes nothing should leave standard error as it was";
    } else {
        const std::size_t matching = linesMatching(run.outcome.err, expected.stderrLine);
        if (expected.stderrLineOnce) {
            EXPECT_EQ(matching, 1u) << "lines matching " << expected.stderrLine << ":\n" << run.outcome.err;
        } else {
            EXPECT_GE(matching, 1u) << "no line matches " << expected.stderrLine << ":\n" << run.outcome.err;
        }
    }

    // References: the program's own books balance. On the report road it gave
    // back everything; on the build-failure road the process exits holding one
    // reference to each object, which the end of the process reclaims.
    const int held = expected.road == Road::Report ? 0 : 1;
    for (const auto& [object, left] : referencesLeft(calls)) {
        EXPECT_EQ(left, held) << object << " is left with " << left << " reference(s)";
    }
    const std::vector<std::string> bad = callsOnBadHandles(calls);
    if (expected.lostObject.empty()) {
        EXPECT_EQ(bad, std::vector<std::string>{}) << "calls on objects the program does not hold";
    } else {
        EXPECT_FALSE(bad.empty()) << "nothing was called on the lost " << expected.lostObject;
        for (const std::string& call : bad) {
            EXPECT_NE(call.find(expected.lostObject + "!destroyed"), std::string::npos) << call;
        }
    }

    if (expected.road == Road::Report) {
        // The objects that exist are released in the run's order.
        std::vector<std::string> order = finalReleaseOrder(baselineRun(fault.baseline).log.calls);
        const std::vector<std::string> released = finalReleaseOrder(calls);
        order.erase(std::remove_if(order.begin(), order.end(),
                                   [&](const std::string& part) {
                                       return std::find(released.begin(), released.end(), part) == released.end();
                                   }),
                    order.end());
        EXPECT_EQ(released, order);

        // And as the layer counts them: nothing left over, unless the layer
        // refused a release, which leaves exactly that object one reference.
        if (!expected.injectedIsReferenceCall) {
            EXPECT_EQ(fakecl::referenceProblems(run.log.events), std::vector<std::string>{});
        } else if (!expected.keptObject.empty()) {
            EXPECT_EQ(fakecl::referenceProblems(run.log.events),
                      std::vector<std::string>{expected.keptObject + ": 1 reference(s) never released"});
        }
    } else {
        const std::vector<std::string> diedEarly =
            expected.lostObject.empty() ? std::vector<std::string>{} : std::vector<std::string>{expected.lostObject};
        EXPECT_EQ(fakecl::releaseOrder(run.log.events), diedEarly) << "objects released one by one before the exit";
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, FaultMatrix, ::testing::ValuesIn(faultCases()),
                         [](const auto& info) { return caseName(info.param); });

// The matrix is only as good as its baselines: each must end as it should and
// call nothing that the list of the run's functions leaves out, or a call would
// escape the matrix.
TEST(FaultMatrixBaselines, EndOnTheirRoadsAndCallOnlyListedFunctions) {
    struct Expectation {
        Baseline baseline;
        int exitStatus;
    };
    for (const Expectation& e : {Expectation{Baseline::NormalRun, 0}, Expectation{Baseline::FailedBuild, 1}}) {
        const FakeRun& run = baselineRun(e.baseline);
        EXPECT_TRUE(run.outcome.exited) << baselineName(e.baseline);
        EXPECT_EQ(run.outcome.exitStatus, e.exitStatus) << baselineName(e.baseline) << "\n" << run.outcome.err;
        const std::vector<std::string>& listed = fakecl::runFunctions();
        std::set<std::string> unlisted;
        for (const fakecl::Call& call : run.log.calls) {
            if (std::find(listed.begin(), listed.end(), call.function) == listed.end()) unlisted.insert(call.function);
        }
        EXPECT_EQ(unlisted, std::set<std::string>{}) << baselineName(e.baseline);
    }
}

}  // namespace
}  // namespace faults
