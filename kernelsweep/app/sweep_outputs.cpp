#include "kernelsweep/app/sweep_outputs.h"

#include "opencl_host/diagnostics.h"

namespace kernelsweep {
namespace {

std::string jsonText(const nlohmann::ordered_json& document) {
    return document.dump(2) + "\n";
}

}  // namespace

bool SweepOutputs::open(const CommandLine& options) {
    if (!options.jsonPath) return true;
    json_ = std::make_unique<ReportFile>();
    std::string reason;
    if (json_->open(*options.jsonPath, reason)) return true;
    opencl_host::diagnose("cannot write --json %s: %s", options.jsonPath->c_str(), reason.c_str());
    json_.reset();
    return false;
}

bool SweepOutputs::commit(ReportFile& file, const char* option, const std::string& text) {
    std::string reason;
    if (file.commit(text, reason)) return true;
    opencl_host::diagnose("cannot write %s %s: %s", option, file.path().c_str(), reason.c_str());
    return false;
}

bool SweepOutputs::writeError(const SweepFacts& facts, const std::vector<DeviceInfo>& devices,
                              const std::string& message, const std::string& buildLog) {
    bool written = true;
    if (json_) written = commit(*json_, "--json", jsonText(errorJson(facts, devices, message, buildLog))) && written;
    return written;
}

bool SweepOutputs::writeResult(const SweepPlan& plan, const std::vector<DeviceInfo>& devices,
                               const std::vector<RunRecord>& records, const SweepFacts& facts) {
    bool written = true;
    if (json_) written = commit(*json_, "--json", jsonText(sweepJson(plan, devices, records, facts))) && written;
    return written;
}

SweepFacts settingFacts(const CommandLine& options) {
    SweepFacts facts;
    facts.source = options.source;
    facts.buildOptions = options.buildOptions;
    facts.kernels = options.kernels;
    facts.selection = options.selection;
    facts.repeat = options.repeat;
    return facts;
}

}  // namespace kernelsweep
