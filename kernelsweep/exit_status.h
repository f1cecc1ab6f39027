#pragma once
// kernelsweep's exit statuses, shared by the sweep, --reference and --isa.

namespace kernelsweep {

constexpr int kExitPass = 0;           // every checked item of every run matches
constexpr int kExitFail = 1;           // an item differs, something was written outside, or a run failed
constexpr int kExitUsage = 2;          // the sweep could not start, or its report could not be written
constexpr int kExitInterrupted = 130;  // stopped by SIGINT (128 + the signal's number)

}  // namespace kernelsweep
