// Oclgrind's log read into findings: the kind names, grouping by kind and
// place (a race by both places, whichever the simulator names first), the
// first work-item, the user's file name, fatal errors and the report limit.
// The reports are written the way Oclgrind 21.10 writes them; the table of
// captured logs below holds its real output for kernels with one fault each
// (simulator_reports/: each .sim file's first line is the command that wrote
// its .log), and the live test writes them again.

#include "kernelsweep/check/simulator_log.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"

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
        KindCase{"Work-group divergence detected (barrier)", "barrier-divergence"},
        KindCase{"Work-group divergence detected (async copy)", "async-copy-divergence"},
        KindCase{"Uninitialized value written to local memory address 0x1000000000000",
                 "uninitialized-value-written-local"},
        KindCase{"Uninitialized address used to read from private memory address 0x400000000",
                 "uninitialized-address-private"},
        KindCase{"Controlflow depends on uninitialized value", "uninitialized-branch"},
        KindCase{"Instruction depends on an uninitialized index value", "uninitialized-index"},
        KindCase{"Unaligned address on atomic_inc", "unaligned-atomic"},
        KindCase{"Invalid read from write-only buffer", "invalid-read-from-write-only-buffer"},
        KindCase{"Invalid write to read-only buffer", "invalid-write-to-read-only-buffer"},
        // A report this reader does not know keeps a kind of its own rather than a
        // made-up name, and is never dropped (below).
        KindCase{"Vector lane exceeds the register file (17)", "simulator-report"},
        KindCase{"Read-only data race at local memory address 0x10", "simulator-report"}));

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
    // The simulator stops each work-group that meets the instruction; a second,
    // different stop later in the log (another kernel's creation) is not the reason.
    const std::string castStop =
        "\nOCLGRIND FATAL ERROR (./src/core/WorkItem.cpp:282)\nUnsupported instruction: addrspacecast\n"
        "\tKernel: Init2\n\tEntity: Global(0,0,0) Local(0,0,0) Group(0,0,0)\n"
        "\t  %mix.ascast = addrspacecast <16 x i32>* %mix to <16 x i32> addrspace(4)*, !dbg !105\n"
        "\tAt line 303 (column 22) of input.cl:\n\t  keccak512InPlace(&mix);\n\t\n\n";
    const std::string laterCastStop =
        "\nOCLGRIND FATAL ERROR (./src/core/WorkItem.cpp:282)\nUnsupported instruction: addrspacecast\n"
        "\tKernel: Init2\n\tEntity: Global(64,0,0) Local(0,0,0) Group(1,0,0)\n"
        "\tAt line 310 (column 9) of input.cl:\n\t  keccak512InPlace(&state);\n\t\n\n";
    const std::string creationStop =
        "\nOCLGRIND FATAL ERROR (./src/core/WorkItem.cpp:1681)\nUndefined external function: llvm.fshl.i64\n"
        "When creating kernel 'Init1'\n";
    const std::string castReason =
        "Unsupported instruction: addrspacecast at kernels.cl:303:22 (keccak512InPlace(&mix);)";
    struct Case {
        std::string text;
        std::string reason;
    };
    const Case cases[] = {{castStop + laterCastStop, castReason},
                          {laterCastStop + castStop,
                           "Unsupported instruction: addrspacecast at kernels.cl:310:9 (keccak512InPlace(&state);)"},
                          {castStop + creationStop, castReason},
                          {creationStop + castStop, "Undefined external function: llvm.fshl.i64"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const SimulatorLog log = readSimulatorLog(c.text, "kernels.cl");
        EXPECT_TRUE(log.findings.empty());
        EXPECT_EQ(log.fatalError, c.reason);
    }
}

// What a worker on the simulator writes during a launch: the simulator's
// refusals of calls (as its API checks word them), its fatal stop, and a
// kernel's own lines, each told apart.
TEST(SimulatorLog, WorkerOutputTellsRefusalsStopsAndOtherLinesApart) {
    const std::string localRefusal =
        "\nOclgrind - OpenCL runtime error detected\n\tFunction: clEnqueueNDRangeKernel\n"
        "\tError:    CL_OUT_OF_RESOURCES\n\ttotal local memory size (131072) exceeds device maximum of 65536\n\n";
    const std::string bareRefusal =
        "\nOclgrind - OpenCL runtime error detected\n\tFunction: clFinish\n\tError:    CL_INVALID_COMMAND_QUEUE\n\n";
    const std::string stop =
        "\nOCLGRIND FATAL ERROR (./src/core/WorkItem.cpp:282)\nUnsupported instruction: addrspacecast\n"
        "\tKernel: Search\n\tEntity: Global(0,0,0) Local(0,0,0) Group(0,0,0)\n"
        "\tAt line 12 (column 5) of input.cl:\n\t  copy(&mix);\n\t\n\n";
    struct Case {
        std::string what;
        std::string text;
        std::vector<std::string> refusals;  // refusedCallText of each
        std::string fatalError;
        std::vector<std::string> otherLines;
    };
    const std::vector<Case> cases = {
        {"nothing", "", {}, "", {}},
        {"a refusal with its reason", localRefusal,
         {"the simulator refused clEnqueueNDRangeKernel (CL_OUT_OF_RESOURCES): total local memory size (131072) "
          "exceeds device maximum of 65536"},
         "", {}},
        {"printf lines around two refusals", "item 7 is 0x1\nitem 8 is 0x2\n" + localRefusal + bareRefusal + "done\n",
         {"the simulator refused clEnqueueNDRangeKernel (CL_OUT_OF_RESOURCES): total local memory size (131072) "
          "exceeds device maximum of 65536",
          "the simulator refused clFinish (CL_INVALID_COMMAND_QUEUE)"},
         "", {"item 7 is 0x1", "item 8 is 0x2", "done"}},
        {"a fatal stop", stop, {}, "Unsupported instruction: addrspacecast at k.cl:12:5 (copy(&mix);)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WorkerOutput output = readWorkerOutput(c.text, "k.cl");
        std::vector<std::string> refusals;
        for (const RefusedCall& call : output.refusedCalls) refusals.push_back(refusedCallText(call));
        EXPECT_EQ(refusals, c.refusals);
        EXPECT_EQ(output.fatalError, c.fatalError);
        EXPECT_EQ(output.otherLines, c.otherLines);
    }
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

// --- Logs captured from Oclgrind runs of faulty kernels ---

std::string fixturePath(const std::string& name) {
    return std::string(SIMULATOR_REPORTS_DIR) + "/" + name;
}

std::string fixture(const std::string& name) {
    const std::string text = testproc::readFile(fixturePath(name));
    if (text.empty()) ADD_FAILURE() << "no fixture " << name;
    return text;
}

// Line n (from 1) of a text, trimmed.
std::string lineOfText(const std::string& text, unsigned n) {
    std::istringstream in(text);
    std::string line;
    for (unsigned i = 0; i < n && std::getline(in, line); ++i) {
    }
    const std::size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos ? "" : line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

// One finding a captured log must give: its kind and place, its reports, the
// lowest work-item's global id (or work-group, for a report on a whole
// group), the access, and a race's other line.
struct Expected {
    const char* kind;
    unsigned line, column, count;
    std::uint64_t firstId;
    const char* access;
    unsigned secondLine;  // 0 unless a race
};

struct Captured {
    const char* name;  // <name>.cl, <name>.sim, <name>.log in simulator_reports/
    std::vector<Expected> findings;
    const char* fatalError;  // empty when the simulator ran to the end
    bool reportLimit;
};

const Captured kCaptured[] = {
    {"barrier_divergence", {{"barrier-divergence", 8, 5, 1, 1, "", 0}}, "", false},
    {"async_copy_divergence",
     {{"async-copy-divergence", 6, 24, 1, 0, "", 0}, {"barrier-divergence", 7, 9, 1, 0, "", 0}},
     "",
     false},
    {"local_array_overrun",
     {{"index-out-of-bounds", 7, 14, 4, 4, "write", 0},
      {"invalid-write-local", 7, 14, 4, 4, "write", 0},
      {"invalid-write-global", 8, 22, 4, 4, "write", 0}},
     "",
     false},
    {"misaligned_atomic",
     {{"unaligned-atomic", 6, 5, 2, 0, "atomic", 0}, {"invalid-read-global", 7, 14, 2, 0, "read", 0}},
     "",
     false},
    {"local_race",
     {{"data-race-read-write-local", 7, 17, 16, 0, "write", 8},
      {"data-race-write-write-global", 8, 27, 7, 0, "write", 9},
      {"data-race-write-write-global", 9, 12, 7, 9, "write", 9}},
     "",
     false},
    {"global_scratch_race",
     {{"data-race-read-write-global", 5, 30, 2, 3, "write", 6},
      {"data-race-write-write-global", 5, 30, 1, 7, "write", 5}},
     "",
     true},
    {"uninitialized_counter",
     {{"uninitialized-value-written-local", 6, 17, 4, 0, "atomic", 0},
      {"uninitialized-value-written-global", 9, 27, 4, 0, "write", 0},
      {"uninitialized-branch", 10, 9, 4, 0, "", 0}},
     "",
     false},
    {"uninitialized_address",
     {{"uninitialized-address-global", 7, 20, 2, 0, "write", 0},
      {"uninitialized-address-private", 7, 22, 2, 0, "read", 0},
      {"uninitialized-address-global", 8, 14, 2, 0, "read", 0}},
     "",
     false},
    {"generic_address_space", {}, "Unsupported instruction: addrspacecast at f.cl:8:11 (store(&x[0], v);)", false},
    {"funnel_shift_rotate", {}, "Undefined external function: llvm.fshl.i64", false},
};

class CapturedLog : public ::testing::TestWithParam<Captured> {};

// Every report of the log is in exactly one finding, at the line of the kernel's
// source that the fault is on.
TEST_P(CapturedLog, EveryReportIsAFindingAtItsLine) {
    const Captured& captured = GetParam();
    const std::string source = fixture(std::string(captured.name) + ".cl");
    const SimulatorLog log = readSimulatorLog(fixture(std::string(captured.name) + ".log"), "f.cl");
    EXPECT_EQ(log.fatalError, captured.fatalError);
    EXPECT_EQ(log.reportLimitReached, captured.reportLimit);
    EXPECT_TRUE(log.toolFindings.empty());
    ASSERT_EQ(log.findings.size(), captured.findings.size());
    for (std::size_t i = 0; i < captured.findings.size(); ++i) {
        const Expected& want = captured.findings[i];
        const Finding& got = log.findings[i];
        SCOPED_TRACE(std::string(want.kind) + " at line " + std::to_string(want.line));
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.file, "f.cl");
        EXPECT_EQ(got.first.line, want.line);
        EXPECT_EQ(got.first.column, want.column);
        EXPECT_EQ(got.count, want.count);
        EXPECT_EQ(got.first.access, want.access);
        EXPECT_EQ(got.first.source, lineOfText(source, want.line));
        EXPECT_EQ(got.report.empty(), false);
        if (got.first.wholeGroup)
            EXPECT_EQ(got.first.workItem.group[0], want.firstId);
        else
            EXPECT_EQ(got.first.workItem.global[0], want.firstId);
        ASSERT_EQ(got.second.has_value(), want.secondLine != 0);
        if (got.second) {
            EXPECT_EQ(got.second->line, want.secondLine);
            EXPECT_EQ(got.second->source, lineOfText(source, want.secondLine));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Oclgrind, CapturedLog, ::testing::ValuesIn(kCaptured),
                         [](const ::testing::TestParamInfo<Captured>& info) { return info.param.name; });

// A barrier that only some work-items reach names a work-group, not a
// work-item, and says how many arrived.
TEST(SimulatorLog, DivergenceNamesTheWorkGroupAndItsCount) {
    const SimulatorLog log = readSimulatorLog(fixture("barrier_divergence.log"), "f.cl");
    ASSERT_EQ(log.findings.size(), 1u);
    EXPECT_TRUE(log.findings[0].first.wholeGroup);
    EXPECT_EQ(log.findings[0].detail, "Only 22 out of 64 work-items executed barrier");
}

// Oclgrind leaves the column out when the compiler's location has none.
TEST(SimulatorLog, PlaceWithoutAColumn) {
    std::string text = fixture("barrier_divergence.log");
    const std::string withColumn = "At line 8 (column 5) of input.cl:";
    ASSERT_NE(text.find(withColumn), std::string::npos);
    text.replace(text.find(withColumn), withColumn.size(), "At line 8 of input.cl:");
    const SimulatorLog log = readSimulatorLog(text, "f.cl");
    ASSERT_EQ(log.findings.size(), 1u);
    EXPECT_EQ(log.findings[0].first.line, 8u);
    EXPECT_EQ(log.findings[0].first.column, 0u);
    EXPECT_EQ(log.findings[0].first.source, "barrier(CLK_LOCAL_MEM_FENCE);");
}

// A report of a kind this reader does not know (a later Oclgrind's, say) is a
// finding of kind simulator-report with its first line, at its place; so is a
// report that names no place.
TEST(SimulatorLog, UnknownReportsAreFindingsNeverDropped) {
    std::string text = fixture("local_array_overrun.log");
    for (std::size_t at = text.find("Index ("); at != std::string::npos; at = text.find("Index (", at))
        text.replace(at, text.find('\n', at) - at, "Vector lane exceeds the register file (17)");
    const std::string unplaced = "\nWork-item finished without waiting for events\n\tKernel: overrun\n\t\n";
    const SimulatorLog log = readSimulatorLog(text + unplaced, "f.cl");
    ASSERT_EQ(log.findings.size(), 4u);
    const Finding& noPlace = log.findings[0];
    EXPECT_EQ(noPlace.kind, "simulator-report");
    EXPECT_EQ(noPlace.report, "Work-item finished without waiting for events");
    EXPECT_EQ(noPlace.first.line, 0u);
    EXPECT_EQ(log.findings[1].kind, "invalid-write-local");
    const Finding& unknown = log.findings[2];
    EXPECT_EQ(unknown.kind, "simulator-report");
    EXPECT_EQ(unknown.report, "Vector lane exceeds the register file (17)");
    EXPECT_EQ(unknown.first.line, 7u);
    EXPECT_EQ(unknown.count, 4u);
    EXPECT_EQ(log.findings[3].kind, "invalid-write-global");
}

// Lines the tool put before the user's source, ended by #line: the simulator
// names a place in them in its own file ("input.cl") and a place in the
// user's lines by the user's file and line, but quotes the physical line of
// what it was given at that number. Reports in the tool's lines are the
// tool's; the others keep their line and quote the user's text.
TEST(SimulatorLog, ReportsInThePreludeAreTheToolsAndTheRestQuoteTheUsersLines) {
    const std::string captured = fixture("prelude_overrun.log");
    const std::string physical = fixture("prelude_overrun.cl");
    const std::string marker = "#line 1 \"user.cl\"\n";
    const std::size_t userBegins = physical.find(marker);
    ASSERT_NE(userBegins, std::string::npos);
    const std::string user = physical.substr(userBegins + marker.size());
    const unsigned preludeLines =
        static_cast<unsigned>(std::count(physical.begin(), physical.begin() + userBegins + marker.size(), '\n'));
    ASSERT_EQ(preludeLines, 8u);

    struct Place {
        std::string kind;
        unsigned line;
        std::string source;
        bool operator==(const Place& o) const { return kind == o.kind && line == o.line && source == o.source; }
    };
    auto places = [](const std::vector<Finding>& findings) {
        std::vector<Place> out;
        for (const Finding& f : findings)
            out.push_back({f.kind, f.first.line, f.first.source});
        return out;
    };
    const std::string store = "tmp[gid] = gid; prelude_fn(tmp, gid);";
    const SimulatorLog log = readSimulatorLog(captured, "f.cl", {preludeLines, user});
    EXPECT_EQ(places(log.findings), (std::vector<Place>{{"index-out-of-bounds", 7, store},
                                                        {"invalid-write-local", 7, store},
                                                        {"invalid-write-global", 8, "out[gid + shift] = gid;"}}));
    EXPECT_EQ(places(log.toolFindings), (std::vector<Place>{{"invalid-write-local", 5, "s[i + 64] = i;"}}));
    for (const Finding& finding : log.findings)
        EXPECT_EQ(finding.file, "f.cl");

    // Without the prelude's facts the same log quotes the physical lines.
    const SimulatorLog unmapped = readSimulatorLog(captured, "f.cl");
    EXPECT_TRUE(unmapped.toolFindings.empty());
    ASSERT_EQ(unmapped.findings.size(), 4u);
    EXPECT_EQ(unmapped.findings[1].first.source, "}");

    // A stop in the tool's lines is said to be there; one in the user's names the user's line.
    const std::string stop = fixture("generic_address_space.log");
    const std::string stopSource = fixture("generic_address_space.cl");
    EXPECT_EQ(readSimulatorLog(stop, "f.cl", {8, stopSource}).fatalError,
              "Unsupported instruction: addrspacecast in line 8 of the tool's own code before f.cl");
    std::string userStop = stop;
    userStop.replace(userStop.find("of input.cl:"), 12, "of f.cl:");
    EXPECT_EQ(readSimulatorLog(userStop, "f.cl", {3, stopSource}).fatalError,
              "Unsupported instruction: addrspacecast at f.cl:8:11 (store(&x[0], v);)");
}

// The uninitialized-value reports are kept only in the memories where correct
// kernels get none; every other finding stays.
TEST(SimulatorLog, UninitializedReportsKeptByMemory) {
    struct Case {
        const char* fixture;
        std::vector<std::string> kept;
        std::uint64_t dropped;
    };
    const Case cases[] = {
        {"uninitialized_counter", {"uninitialized-value-written-local"}, 8},
        {"uninitialized_address", {"uninitialized-address-private"}, 4},
        {"local_array_overrun", {"index-out-of-bounds", "invalid-write-local", "invalid-write-global"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        SimulatorLog log = readSimulatorLog(fixture(std::string(c.fixture) + ".log"), "f.cl");
        EXPECT_EQ(keepUninitializedIn(log.findings, keptUninitializedSpaces()), c.dropped);
        std::vector<std::string> kinds;
        for (const Finding& finding : log.findings)
            kinds.push_back(finding.kind);
        EXPECT_EQ(kinds, c.kept);
    }
    EXPECT_EQ(keptUninitializedSpaces(), (std::vector<std::string>{"local", "private"}));
}

// The captures are Oclgrind's real output: each .sim file's command, run again
// on this machine's Oclgrind, writes a log that reads the same.
class CapturedLogAgain : public ::testing::TestWithParam<Captured> {};

TEST_P(CapturedLogAgain, TheRecordedCommandWritesTheSameReports) {
    const std::string name = GetParam().name;
    const std::string sim = fixture(name + ".sim");
    const std::string marker = "# made by: ";
    ASSERT_EQ(sim.rfind(marker, 0), 0u) << name << ".sim does not record its command";
    const std::string command = sim.substr(marker.size(), sim.find('\n') - marker.size());
    testproc::TempDir dir;
    dir.write(name + ".cl", fixture(name + ".cl"));
    dir.write(name + ".sim", sim);
    const std::string shell = "cd '" + dir.path() + "' && (" + command + ") > /dev/null 2>> stderr.txt";
    std::system(shell.c_str());
    const std::string fresh = testproc::readFile(dir.file(name + ".log"));
    ASSERT_FALSE(fresh.empty()) << command << "\n" << testproc::readFile(dir.file("stderr.txt"));

    const SimulatorLog stored = readSimulatorLog(fixture(name + ".log"), "f.cl");
    const SimulatorLog again = readSimulatorLog(fresh, "f.cl");
    EXPECT_EQ(again.fatalError, stored.fatalError);
    EXPECT_EQ(again.reportLimitReached, stored.reportLimitReached);
    ASSERT_EQ(again.findings.size(), stored.findings.size()) << fresh;
    for (std::size_t i = 0; i < stored.findings.size(); ++i) {
        SCOPED_TRACE(stored.findings[i].kind);
        EXPECT_EQ(again.findings[i].kind, stored.findings[i].kind);
        EXPECT_EQ(again.findings[i].first.line, stored.findings[i].first.line);
        EXPECT_EQ(again.findings[i].first.column, stored.findings[i].first.column);
        EXPECT_EQ(again.findings[i].count, stored.findings[i].count);
        EXPECT_EQ(again.findings[i].report, stored.findings[i].report);
    }
}

INSTANTIATE_TEST_SUITE_P(Oclgrind, CapturedLogAgain, ::testing::ValuesIn(kCaptured),
                         [](const ::testing::TestParamInfo<Captured>& info) { return info.param.name; });

}  // namespace
}  // namespace kernelsweep
