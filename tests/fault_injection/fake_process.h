#pragma once
// One run of the tool linked with the fake OpenCL layer, as a process in a
// fresh working directory, following a script; what it printed, how it ended,
// and the layer's record of every call and reference change.

#include <string>

#include "child_process.h"
#include "test_equipment/fake_opencl/fake_opencl.h"

namespace faults {

struct FakeRun {
    testproc::Outcome outcome;
    fakecl::CallLog log;
};

FakeRun runOnFake(const fakecl::Script& script);

}  // namespace faults
