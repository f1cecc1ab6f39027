#pragma once
// The ISA report of kernelsweep --isa: the source compiled offline for each
// AMD GPU target asked for, and per target and kernel its registers, scratch,
// local memory, spills and theoretical waves per SIMD (line format in isa_rows.h).

#include <nlohmann/json_fwd.hpp>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "amdgpu_isa/build_options.h"
#include "opencl_host/build_options.h"

namespace amdgpu_isa {

struct IsaRequest {
    std::string sourcePath = "kernels.cl";  // read when sourceText is not given
    std::optional<std::string> sourceText;  // the source itself; sourcePath then only names it
    std::string buildOptions = opencl_host::kDefaultBuildOptions;
    std::vector<std::string> targets;  // short or full names; {"list"}: print the supported targets
    std::vector<std::string> kernels;  // empty: every kernel of the source, in its order
    unsigned localSize = 64;           // work-group size the occupancy is computed for
};

// Whether this build has AMD's code object manager. Without it runIsaReport
// says so on err and returns false.
bool available();

// Runs the report: rows and warnings on out, diagnostics ("kernelsweep: ...")
// and warnings on err; when jsonOut is given, its "isa" key receives the rows
// (or "isa_targets" the supported targets). Returns true when everything asked
// for was reported; false for an unknown target, an unreadable source, a
// kernel name the source lacks, or a build that fails for any target (each
// failure's log goes to err, naming the target).
bool runIsaReport(const IsaRequest& request, std::FILE* out, std::FILE* err, nlohmann::json* jsonOut);

}  // namespace amdgpu_isa
