#pragma once
// What a worker on the simulator wrote while it launched (its standard output
// and error go to a file there, not to the parent's standard error), brought to
// the run and to standard error the same way for the dataset kernels' and the
// search's --sanitize.

#include <string>

namespace kernelsweep {

// Returns the launch's error with what the simulator said added: a call it
// refused, with its reason, or its fatal stop. Either fails the launch, even
// when every status the worker saw was a success. Each of them is also one
// line on standard error naming the kernel; every other line the worker wrote
// (a kernel's printf) is relayed there as other workers' lines are
// ("kernelsweep: worker: ..."). file is the user's name for the source.
std::string launchErrorWithWorkerOutput(const std::string& error, const std::string& workerOutput,
                                        const std::string& kernel, const std::string& file);

}  // namespace kernelsweep
