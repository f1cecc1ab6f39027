#include "fault_cases.h"

#include <algorithm>

namespace faults {

namespace {

unsigned callCount(const fakecl::CallLog& log, const std::string& function) {
    return static_cast<unsigned>(std::count_if(log.calls.begin(), log.calls.end(),
                                               [&](const fakecl::Call& call) { return call.function == function; }));
}

}  // namespace

std::vector<FaultCase> faultCases() {
    std::vector<FaultCase> cases;
    for (const std::string& function : fakecl::runFunctions()) {
        Baseline from = Baseline::NormalRun;
        unsigned count = 0;
        for (const Baseline baseline : {Baseline::NormalRun, Baseline::FailedBuild}) {
            count = callCount(baselineRun(baseline).log, function);
            from = baseline;
            if (count > 0) break;
        }
        std::vector<StatusChoice> statuses = statusesFor(function);
        if (statuses.empty()) statuses = {{CL_OUT_OF_HOST_MEMORY, "CL_OUT_OF_HOST_MEMORY"}};
        if (count == 0) {
            // Kept as a case of its own, which fails: a listed function that no
            // baseline reaches is a hole in the matrix.
            cases.push_back({Baseline::NormalRun, function, 0, statuses.front()});
            continue;
        }
        for (unsigned occurrence = 1; occurrence <= count; ++occurrence) {
            for (const StatusChoice& status : statuses)
                cases.push_back({from, function, occurrence, status});
        }
    }
    return cases;
}

std::string caseName(const FaultCase& fault) {
    std::string name = fault.baseline == Baseline::NormalRun ? "" : std::string(baselineName(fault.baseline)) + "_";
    return name + fault.function + "_" + std::to_string(fault.occurrence) + "_" + fault.status.name;
}

void PrintTo(const FaultCase& fault, std::ostream* out) {
    *out << caseName(fault);
}

}  // namespace faults
