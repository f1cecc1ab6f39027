#pragma once
// The verdicts a run, a device and a sweep can get (the rule is in verdict.h).

namespace kernelsweep {

// notSimulated: a run the simulated device of --sanitize could not run at all:
// neither a pass nor a kernel's failure.
enum class Verdict { pass, fail, interrupted, notSimulated };

}  // namespace kernelsweep
