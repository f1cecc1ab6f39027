#pragma once
// What one injected failure must lead to, worked out from the call it fails
// and the baseline run's calls, by the rules below; never from the faulty run.
//
// - The build needs a platform list, the matching platform's name, its GPU
//   devices, a context and a program; a failure on that chain, or of the build
//   itself, ends the run on the build-failure road. The command queue is made
//   beside them, and the build never uses it.
// - After the build, a kernel's row stays zero when its output cannot arrive:
//   no queue, no buffer, no kernel, an argument not bound, a launch refused, or
//   its read-back failed. The Cache write and the clearing of the result buffer
//   only prepare, and the wait only waits; their failure loses no row.
// - A refused release leaves its object one reference the program gave back in
//   vain; nothing else changes.
// - A refused retain takes no reference, so the object dies when the temporary
//   that made it lets go, and the program goes on holding a handle the layer no
//   longer knows: every later call that names it fails as on an invalid object
//   (an argument value is bytes to the layer, which looks for no handle in it),
//   and the rules above apply to those calls. The layer's devices outlive every
//   reference, so a refused device retain changes nothing.
// - Standard error names the failed call and its status, except where the
//   status is an answer rather than a failure: a device count query answered
//   CL_DEVICE_NOT_FOUND says the platform has no device of that type, and the
//   run says so.

#include <set>
#include <string>

#include "fault_cases.h"

namespace faults {

enum class Road { Report, BuildFailure };

struct ExpectedOutcome {
    Road road = Road::Report;
    std::string printedLog;  // the build log the build-failure road shows
    std::set<int> zeroRows;  // kernel rows (1: "Init1", 2: "Init2") that show zeros

    // A line of standard error must match this pattern; exactly once for the
    // injected call itself. Empty when the failure leaves no trace there, and
    // standard error is then that of the baseline run.
    std::string stderrLine;
    bool stderrLineOnce = false;

    std::string lostObject;  // destroyed early by a refused retain
    std::string keptObject;  // left holding one reference by a refused release

    bool injectedIsReferenceCall = false;
};

ExpectedOutcome expectedOutcome(const FaultCase& fault);

bool isReferenceCall(const std::string& function);

}  // namespace faults
