#pragma once
// The statuses each OpenCL function is failed with: out of host memory, which
// any call may report, and the ones the OpenCL API lists for that function
// (a retain or release: the invalid-object status of its kind). Names are
// spelled here, apart from the tool's own table, so that a wrong name in the
// tool shows.

#include <CL/cl.h>

#include <string>
#include <vector>

namespace faults {

struct StatusChoice {
    cl_int status;
    const char* name;
};

// Empty for a function this table does not know.
std::vector<StatusChoice> statusesFor(const std::string& function);

// The status a layer answers a call with when its object argument of this kind
// ("context", "queue", "program", "kernel", "buffer") is not a live object.
StatusChoice invalidObjectStatus(const std::string& kind);

}  // namespace faults
