// Oclgrind's log read into findings: the kind names, grouping by kind and
// place (a race by both places, whichever the simulator names first), the
// first work-item, the user's file name, fatal errors and the report limit.
// The reports are written the way Oclgrind 21.10 writes them.

#include "kernelsweep/check/simulator_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kernelsweep {
namespace {

std::string ids(unsigned global, unsigned local, unsigned group) {
    return "Global(" + std::to_string(global) + ",0,0) Local(" + std::to_string(local) + ",0,0) Group(" +
           std::to_string(group) + ",0,0)";
}

// One report of one work-item at one place.
std::string report(const std::string& headline, const std::string& entity, const std::string& instruction,
                   unsigned line, unsigned column, const std::string& source) {
    return headline + "\n\tKernel: Init1\n\tEntity: " + entity + "\n\t  " + instruction + "\n\tAt line " +
           std::to_string(line) + " (column " + std::to_string(column) + ") of input.cl:\n\t  " + source + "\n\t\n\n";
}

// One race report: the simulator's first and second entity.
std::string race(const std::string& headline, const std::string& firstEntity, const std::string& firstInstruction,
                 unsigned firstLine, const std::string& secondEntity, const std::string& secondInstruction,
                 unsigned secondLine) {
    auto side = [](const char* label, const std::string& entity, const std::string& instruction, unsigned line) {
        return std::string("\t") + label + entity + "\n\t  " + instruction + "\n\tAt line " + std::to_string(line) +
               " (column 9) of input.cl:\n\t  source of line " + std::to_string(line) + "\n\t\n";
    };
    return headline + "\n\tKernel: Init1\n\t\n" + side("First entity:  ", firstEntity, firstInstruction, firstLine) +
           side("Second entity: ", secondEntity, secondInstruction, secondLine) + "\n";
}

const std::string kStore = "store i32 %1, i32 addrspace(3)* %arrayidx10, align 4, !dbg !135";
const std::string kLoad = "%2 = load i32, i32 addrspace(3)* %arrayidx25, align 4, !dbg !155";

struct KindCase {
    const char* headline;
    const char* kind;
};

class FindingKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(FindingKinds, ShortStableNames) {
    EXPECT_EQ(findingKind(GetParam().headline), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(
    Oclgrind, FindingKinds,
    ::testing::Values(
        KindCase{"Invalid write of size 4 at local memory address 0x1000000000800", "invalid-write-local"},
        KindCase{"Invalid read of size 16 at global memory address 0x3000000000140", "invalid-read-global"},
        KindCase{"Invalid write of size 4 at private memory address 0x10", "invalid-write-private"},
        KindCase{"Index (512) exceeds static array size (512)", "index-out-of-bounds"},
        KindCase{"Read-write data race at local memory address 0x1000000000004", "data-race-read-write-local"},
        KindCase{"Write-write data race at global memory address 0x3000000000140", "data-race-write-write-global"},
        KindCase{"Work-group divergence detected (barrier):", "barrier-divergence"},
        KindCase{"Uninitialized value read from private memory address 0x0", "uninitialized-value"},
        // Anything else: its words up to the first number, so that the name stays the same
        // whatever address or size a report carries.
        KindCase{"Unaligned address on atomic operation 0x1234", "unaligned-address-on-atomic-operation"},
        KindCase{"Invalid read from write-only buffer", "invalid-read-from-write-only-buffer"}));

TEST(SimulatorLog, GroupsReportsByKindAndPlaceWithTheLowestWorkItemFirst) {
    const std::string line198 = "staged[lid * ITEM_WORDS + w] = mix[w];";
    std::string text;
    // The simulator runs work-groups on several threads: group 1's reports may come first.
    text += report("Invalid write of size 4 at local memory address 0x1000000000800", ids(96, 32, 1), kStore, 198, 42,
                   line198);
    text += report("Index (512) exceeds static array size (512)", ids(96, 32, 1), kStore, 198, 42, line198);
    text += report("Invalid write of size 4 at local memory address 0x1000000000804", ids(32, 32, 0), kStore, 198, 42,
                   line198);
    text += report("Index (513) exceeds static array size (512)", ids(33, 33, 0), kStore, 198, 42, line198);
    text += report("Invalid read of size 4 at local memory address 0x1000000000800", ids(0, 0, 0), kLoad, 206, 51,
                   "result[k] = staged[k];");

    const SimulatorLog log = readSimulatorLog(text, "my_kernels.cl");
    EXPECT_TRUE(log.fatalError.empty());
    EXPECT_FALSE(log.reportLimitReached);
    ASSERT_EQ(log.findings.size(), 3u);
    struct Expected {
        const char* kind;
        unsigned line, column, count, global, local, group;
        const char* access;
    };
    const Expected expected[] = {{"index-out-of-bounds", 198, 42, 2, 33, 33, 0, "write"},
                                 {"invalid-write-local", 198, 42, 2, 32, 32, 0, "write"},
                                 {"invalid-read-local", 206, 51, 1, 0, 0, 0, "read"}};
    for (std::size_t i = 0; i < 3; ++i) {
        const Finding& f = log.findings[i];
        SCOPED_TRACE(expected[i].kind);
        EXPECT_EQ(f.kind, expected[i].kind);
        EXPECT_EQ(f.file, "my_kernels.cl");
        EXPECT_EQ(f.first.line, expected[i].line);
        EXPECT_EQ(f.first.column, expected[i].column);
        EXPECT_EQ(f.count, expected[i].count);
        EXPECT_EQ(f.first.workItem.global[0], expected[i].global);
        EXPECT_EQ(f.first.workItem.local[0], expected[i].local);
        EXPECT_EQ(f.first.workItem.group[0], expected[i].group);
        EXPECT_EQ(f.first.access, expected[i].access);
        EXPECT_FALSE(f.second);
    }
    EXPECT_EQ(log.findings[0].first.source, line198);
}

TEST(SimulatorLog, ARaceIsOneFindingWithBothSidesWhicheverComesFirst) {
    const std::string headline = "Read-write data race at local memory address 0x1000000000004";
    std::string text;
    text += race(headline, ids(65, 1, 1), kLoad, 231, ids(64, 0, 1), kStore, 224);
    text += race(headline, ids(2, 2, 0), kStore, 224, ids(1, 1, 0), kLoad, 231);
    text += race("Write-write data race at local memory address 0x1000000000004", ids(3, 3, 0), kStore, 224,
                 ids(4, 4, 0), kStore, 224);

    const SimulatorLog log = readSimulatorLog(text, "k.cl");
    ASSERT_EQ(log.findings.size(), 2u);
    const Finding& readWrite = log.findings[0];
    EXPECT_EQ(readWrite.kind, "data-race-read-write-local");
    EXPECT_EQ(readWrite.count, 2u);
    ASSERT_TRUE(readWrite.second);
    // The earlier place first, each side with its own work-item, access and source.
    EXPECT_EQ(readWrite.first.line, 224u);
    EXPECT_EQ(readWrite.first.access, "write");
    EXPECT_EQ(readWrite.first.workItem.global[0], 2u);
    EXPECT_EQ(readWrite.first.source, "source of line 224");
    EXPECT_EQ(readWrite.second->line, 231u);
    EXPECT_EQ(readWrite.second->access, "read");
    EXPECT_EQ(readWrite.second->workItem.global[0], 1u);
    EXPECT_EQ(readWrite.second->source, "source of line 231");

    const Finding& writeWrite = log.findings[1];
    EXPECT_EQ(writeWrite.kind, "data-race-write-write-local");
    EXPECT_EQ(writeWrite.count, 1u);
    ASSERT_TRUE(writeWrite.second);
    EXPECT_EQ(writeWrite.second->line, 224u);
}

TEST(SimulatorLog, FatalErrorIsTheReasonWithItsPlaceNotAFinding) {
    const std::string text =
        "\nOCLGRIND FATAL ERROR (./src/core/WorkItem.cpp:282)\nUnsupported instruction: addrspacecast\n"
        "\tKernel: Init2\n\tEntity: Global(0,0,0) Local(0,0,0) Group(0,0,0)\n"
        "\t  %mix.ascast = addrspacecast <16 x i32>* %mix to <16 x i32> addrspace(4)*, !dbg !105\n"
        "\tAt line 303 (column 22) of input.cl:\n\t  keccak512InPlace(&mix);\n\t\n\n"
        "\nOCLGRIND FATAL ERROR (./src/core/WorkItem.cpp:282)\nUnsupported instruction: addrspacecast\n"
        "\tKernel: Init2\n\tEntity: Global(64,0,0) Local(0,0,0) Group(1,0,0)\n"
        "\tAt line 303 (column 22) of input.cl:\n\t  keccak512InPlace(&mix);\n\t\n\n";
    const SimulatorLog log = readSimulatorLog(text, "kernels.cl");
    EXPECT_TRUE(log.findings.empty());
    EXPECT_EQ(log.fatalError, "Unsupported instruction: addrspacecast at kernels.cl:303:22 (keccak512InPlace(&mix);)");
}

TEST(SimulatorLog, ReportLimitMakesCountsLowerBounds) {
    const std::string text =
        report("Index (512) exceeds static array size (512)", ids(32, 32, 0), kStore, 198, 42, "x") +
        "Oclgrind: 1000 errors generated - suppressing further errors\n";
    const SimulatorLog log = readSimulatorLog(text, "k.cl");
    EXPECT_TRUE(log.reportLimitReached);
    ASSERT_EQ(log.findings.size(), 1u);
    EXPECT_FALSE(
        readSimulatorLog(report("Index (1) exceeds static array size (1)", ids(1, 1, 0), kStore, 1, 1, "x"), "k.cl")
            .reportLimitReached);
}

TEST(SimulatorLog, EmptyLogHasNothing) {
    const SimulatorLog log = readSimulatorLog("", "k.cl");
    EXPECT_TRUE(log.findings.empty());
    EXPECT_TRUE(log.fatalError.empty());
    EXPECT_FALSE(log.reportLimitReached);
}

}  // namespace
}  // namespace kernelsweep
