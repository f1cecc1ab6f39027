#pragma once
// The runs that faults are injected into. The normal run makes every call of a
// run that reaches the report; the failed build adds the build-log queries,
// which only follow a build that failed.

#include <string>

#include "fake_process.h"

namespace faults {

enum class Baseline { NormalRun, FailedBuild };

const char* baselineName(Baseline baseline);

// Two platforms: one that does not match, with a GPU of its own that must never
// be asked for, then the matching one. Kernels write a known pattern.
fakecl::Script baselineScript(Baseline baseline);

// The baseline's own run, made once per process.
const FakeRun& baselineRun(Baseline baseline);

}  // namespace faults
