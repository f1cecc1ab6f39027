#pragma once
// The fault matrix: every OpenCL function the run calls, at every occurrence
// at which a baseline run calls it, with each of the statuses chosen for it.

#include <ostream>
#include <string>
#include <vector>

#include "baselines.h"
#include "status_choices.h"

namespace faults {

struct FaultCase {
    Baseline baseline;
    std::string function;
    unsigned occurrence;  // counting from 1; 0 when no baseline run calls the function
    StatusChoice status;
};

// Generated from the fake layer's list of the run's functions and the calls
// the baseline runs made: a function takes its occurrences from the first
// baseline that calls it.
std::vector<FaultCase> faultCases();

// A test name: "clCreateKernel_2_CL_INVALID_KERNEL_NAME", with the baseline in
// front when it is not the normal run.
std::string caseName(const FaultCase& fault);

void PrintTo(const FaultCase& fault, std::ostream* out);

}  // namespace faults
