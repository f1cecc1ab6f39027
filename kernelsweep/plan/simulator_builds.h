#pragma once
// The builds --sanitize gives the simulator, in the order they are tried until
// one runs a kernel, and one kernel's way down them. The simulator runs what
// the compiler made of the source: an optimised build may have dropped an
// out-of-bounds store as undefined behaviour, or formed an intrinsic the
// simulator lacks (llvm.fshl from a shift-pair rotate), and the simulator
// cannot run OpenCL 2.0's generic address space at all. The dataset kernels'
// and the search's --sanitize both go down this ladder.

#include <cstddef>
#include <string>
#include <vector>

namespace kernelsweep {

// The option that keeps the compiler from optimising: the simulator then runs
// every access the source makes.
constexpr const char* kOptimisationOff = "-cl-opt-disable";

// One build the simulator may get.
struct SimulatorBuild {
    std::string options;
    // An OpenCL 1.2 build of the one before: only for a run that build stopped
    // on the generic address space.
    bool afterGenericStop = false;
};

// The user's options unoptimised, the same as OpenCL 1.2, then the user's
// options as given (optimised), and those as OpenCL 1.2. The OpenCL 1.2
// builds are left out when the options choose no OpenCL 2.0 or 3.0.
std::vector<SimulatorBuild> simulatorBuilds(const std::string& options);

// Whether the simulator's stop is the generic address space ("Unsupported
// instruction: addrspacecast").
bool needsGenericAddressSpace(const std::string& stop);

// Why each build tried could not run one kernel, in order.
class SimulatorLadder {
  public:
    // The build with these options could not run the kernel, for this reason.
    void stopped(const std::string& options, const std::string& reason, bool genericAddressSpace);

    bool stoppedAny() const { return !stops_.empty(); }

    // Whether build is tried next: after a stop, and an OpenCL 1.2 build only
    // right after a stop on the generic address space.
    bool tries(const SimulatorBuild& build) const {
        return !stops_.empty() && (!build.afterGenericStop || lastStopGeneric_);
    }

    // Every stop, for a kernel no build could run: the first reason, then each
    // later build's ("; built with \"...\", the same" when it repeats the first).
    std::string notSimulatedText() const;

    // Why the kernel ran on a later build: "\"<first options>\": <first reason>".
    std::string rebuildReason() const;

  private:
    struct Stop {
        std::string options;
        std::string reason;
    };
    std::vector<Stop> stops_;
    bool lastStopGeneric_ = false;
};

// The index of the first build after `after` that ladder tries next;
// builds.size() when none is left.
std::size_t nextSimulatorBuild(const std::vector<SimulatorBuild>& builds, std::size_t after,
                               const SimulatorLadder& ladder);

}  // namespace kernelsweep
