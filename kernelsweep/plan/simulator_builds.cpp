#include "kernelsweep/plan/simulator_builds.h"

#include <optional>

namespace kernelsweep {
namespace {

// A source that needs nothing else of OpenCL 2.0 builds as OpenCL 1.2, where a
// pointer without an address space is a private one: the same kernel without
// the generic address space. The options with -cl-std=CL2.0 (or CL3.0) made
// CL1.2, or nothing when they choose no such version.
std::optional<std::string> withoutGenericAddressSpace(const std::string& options) {
    for (const char* version : {"-cl-std=CL2.0", "-cl-std=CL3.0"}) {
        const std::size_t at = options.find(version);
        if (at != std::string::npos) {
            std::string changed = options;
            changed.replace(at, std::string(version).size(), "-cl-std=CL1.2");
            return changed;
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<SimulatorBuild> simulatorBuilds(const std::string& options) {
    std::vector<SimulatorBuild> builds;
    const bool off = options.find(kOptimisationOff) != std::string::npos;
    for (const std::string& base : {off ? options : options + " " + kOptimisationOff, options}) {
        if (!builds.empty() && base == builds.front().options) break;
        builds.push_back({base, false});
        if (const std::optional<std::string> older = withoutGenericAddressSpace(base)) builds.push_back({*older, true});
    }
    return builds;
}

bool needsGenericAddressSpace(const std::string& stop) {
    return stop.find("addrspacecast") != std::string::npos;
}

void SimulatorLadder::stopped(const std::string& options, const std::string& reason, bool genericAddressSpace) {
    stops_.push_back({options, reason});
    lastStopGeneric_ = genericAddressSpace;
}

std::string SimulatorLadder::notSimulatedText() const {
    if (stops_.empty()) return "";
    std::string text = stops_.front().reason;
    for (std::size_t i = 1; i < stops_.size(); ++i)
        text += "; built with \"" + stops_[i].options + "\"" +
                (stops_[i].reason == stops_.front().reason ? ", the same" : ": " + stops_[i].reason);
    return text;
}

std::string SimulatorLadder::rebuildReason() const {
    return stops_.empty() ? "" : "\"" + stops_.front().options + "\": " + stops_.front().reason;
}

std::size_t nextSimulatorBuild(const std::vector<SimulatorBuild>& builds, std::size_t after,
                               const SimulatorLadder& ladder) {
    std::size_t next = after + 1;
    while (next < builds.size() && !ladder.tries(builds[next])) ++next;
    return next;
}

}  // namespace kernelsweep
