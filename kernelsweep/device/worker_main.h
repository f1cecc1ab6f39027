#pragma once
// The worker's entry: a worker is this program started again with hidden arguments.

#include <optional>

namespace kernelsweep {

// Names a file that takes a worker's standard output and error, appended,
// instead of the parent's standard error.
constexpr const char* kWorkerErrorsVariable = "KERNELSWEEP_WORKER_ERRORS";

// When argv asks for a worker, runs the worker until its parent closes the
// socket and returns its exit status; otherwise returns nothing and the program
// goes on as itself.
std::optional<int> runWorkerIfAsked(int argc, char** argv);

}  // namespace kernelsweep
