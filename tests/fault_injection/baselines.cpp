#include "baselines.h"

#include <map>

namespace faults {

const char* baselineName(Baseline baseline) {
    return baseline == Baseline::NormalRun ? "NormalRun" : "FailedBuild";
}

fakecl::Script baselineScript(Baseline baseline) {
    fakecl::Script script;
    script.platforms = {{"Portable Computing Language", 1, 0}, {"AMD Accelerated Parallel Processing", 1, 0}};
    script.kernels = {{"Init1", {fakecl::LaunchEffect::Kind::Sequence, 0x11110000u}},
                      {"Init2", {fakecl::LaunchEffect::Kind::Sequence, 0x22220000u}}};
    script.buildLog = "kernels.cl:7:3: error: use of undeclared identifier 'mix'\n1 error generated.";
    if (baseline == Baseline::FailedBuild) script.failures = {{"clBuildProgram", 1, CL_BUILD_PROGRAM_FAILURE}};
    return script;
}

const FakeRun& baselineRun(Baseline baseline) {
    static std::map<Baseline, FakeRun> runs;
    auto found = runs.find(baseline);
    if (found == runs.end()) found = runs.emplace(baseline, runOnFake(baselineScript(baseline))).first;
    return found->second;
}

}  // namespace faults
