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
    std::string access;   // "read", "write", "atomic", or empty when the instruction is none of them
    unsigned line = 0;    // 0 when the report names no line
    unsigned column = 0;  //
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
};

struct SimulatorLog {
    std::vector<Finding> findings;  // in the order of their first report
    // Empty, or why the simulator stopped the kernel (its fatal error), with the
    // place in the source when it names one.
    std::string fatalError;
    bool reportLimitReached = false;  // the simulator stopped reporting: counts are lower bounds
};

// Reads the log text of one run. file replaces the simulator's own name for
// the source ("input.cl").
SimulatorLog readSimulatorLog(const std::string& text, const std::string& file);

// The kind's short name for a report's first line ("Invalid write of size 4 at
// local memory address 0x1000000000800" -> "invalid-write-local").
std::string findingKind(const std::string& headline);

}  // namespace kernelsweep
