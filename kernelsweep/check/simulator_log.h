#pragma once
// Oclgrind's reports, read from its log and grouped into findings: one
// finding per kind of fault and place in the source (both places for a race),
// however many work-items and Words made the same report.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kernelsweep {

// A work-item as the simulator names it: Global(x,y,z) Local(x,y,z) Group(x,y,z).
struct WorkItemIds {
    std::array<std::uint64_t, 3> global{};
    std::array<std::uint64_t, 3> local{};
    std::array<std::uint64_t, 3> group{};
};

// One side of a report: the work-item, its access and the place in the source.
struct FindingSide {
    WorkItemIds workItem;
    // The report names a whole work-group ("Work-group: (x,y,z)"), not one of
    // its work-items: only workItem.group holds ids.
    bool wholeGroup = false;
    std::string access;   // "read", "write", "atomic", or empty when the instruction is none of them
    unsigned line = 0;    // in the user's source; 0 when the report names no line
    unsigned column = 0;  // 0 when the report names none
    std::string source;   // the text of that line, trimmed
};

struct Finding {
    // A short stable name: invalid-write-local, index-out-of-bounds,
    // data-race-read-write-global, barrier-divergence, ...
    std::string kind;
    std::string file;  // the user's source file
    // The place of the report, or for a race the side with the earlier place;
    // its work-item the one with the lowest global id among the reports.
    FindingSide first;
    std::optional<FindingSide> second;  // the other side of a race (the same report's)
    std::uint64_t count = 0;            // reports in the group
    std::string report;                 // the first report's first line, as the simulator wrote it
    std::string detail;                 // what the report says besides its place ("Only 22 out of 64 ...")
    std::string space;                  // the memory the report names: global, local, private, constant or empty
};

struct SimulatorLog {
    // Every report the simulator wrote, grouped; one it does not know by its
    // first line is kind simulator-report, never left out. In the order of
    // their places.
    std::vector<Finding> findings;
    // Reports whose place lies in the lines the tool put before the user's
    // source: faults of the tool's own code, not of the kernel.
    std::vector<Finding> toolFindings;
    // Empty, or why the simulator stopped the kernel (its fatal error), with the
    // place in the source when it names one.
    std::string fatalError;
    bool reportLimitReached = false;  // the simulator stopped reporting: counts are lower bounds
};

// The simulator's name for the source it was given, in its reports and build logs.
inline constexpr const char* kSimulatorSourceName = "input.cl";

// The source the simulator ran when the tool put lines before the user's,
// ended by a #line directive that names the user's file. The simulator follows
// #line in the numbers and file names of its reports (a report in the tool's
// lines names kSimulatorSourceName, one in the user's the user's name and
// line), but it quotes the physical line of what it was given at that number.
struct PreludedSource {
    unsigned preludeLines = 0;  // physical lines before the user's first; 0: no such lines
    std::string userText;       // the user's source, whose lines the reports quote
};

// Reads the log text of one run. file replaces the simulator's own name for
// the source. With a prelude, reports in its lines are the tool's
// (toolFindings), and the others quote the user's line from source.userText.
SimulatorLog readSimulatorLog(const std::string& text, const std::string& file, const PreludedSource& source = {});

// A kernel the simulator could not create, from what its worker wrote on
// standard error: "OCLGRIND FATAL ERROR ... / Undefined external function:
// helper / When creating kernel 'Init1'". The reason is "cannot create the
// kernel: " and the simulator's own words.
struct KernelCreationStop {
    std::string kernel;
    std::string reason;
};

// Nothing when the worker wrote no such stop.
std::optional<KernelCreationStop> kernelCreationStop(const std::string& workerErrors);

// A call the simulator refused, as it says on its worker's standard error
// when its API checks are on: "Oclgrind - OpenCL runtime error detected", the
// call ("Function: clEnqueueNDRangeKernel"), the status ("Error:
// CL_OUT_OF_RESOURCES") and the reason ("total local memory size (131072)
// exceeds device maximum of 65536").
struct RefusedCall {
    std::string function;
    std::string status;
    std::string reason;  // its lines joined by "; "; empty when it gives none
};

// What a worker on the simulator wrote on its standard output and error
// during a launch.
struct WorkerOutput {
    std::vector<RefusedCall> refusedCalls;  // in the order written
    std::string fatalError;                 // as SimulatorLog::fatalError; empty when none
    std::vector<std::string> otherLines;    // every other non-empty line (a kernel's printf), in order
};

WorkerOutput readWorkerOutput(const std::string& text, const std::string& file);

// "the simulator refused clEnqueueNDRangeKernel (CL_OUT_OF_RESOURCES): total
// local memory size (131072) exceeds device maximum of 65536".
std::string refusedCallText(const RefusedCall& call);

// The kind for a report's first line ("Invalid write of size 4 at local memory
// address 0x1000000000800" -> "invalid-write-local"); kSimulatorReport for a
// report this reader does not know.
std::string findingKind(const std::string& headline);

constexpr const char* kSimulatorReport = "simulator-report";

// Whether a kind is one of the uninitialized-value checks' (uninitialized-*).
bool isUninitializedKind(const std::string& kind);

// The memories whose uninitialized-value reports are kept. Measured on
// correct kernels (the samples and a kernel staging its items in local memory
// behind a barrier, built unoptimised): the checks report global memory
// (uninitialized-address-global at Cache reads whose index came through
// private values) and values without a memory (uninitialized-branch), never
// local or private memory.
const std::vector<std::string>& keptUninitializedSpaces();

// Removes the uninitialized-value findings outside spaces; returns how many
// reports they held.
std::uint64_t keepUninitializedIn(std::vector<Finding>& findings, const std::vector<std::string>& spaces);

// The memory a report's first line names ("... at local memory address ..."
// -> "local"), or empty.
std::string findingSpace(const std::string& headline);

}  // namespace kernelsweep
