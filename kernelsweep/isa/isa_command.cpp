#include "kernelsweep/isa/isa_command.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "amdgpu_isa/isa_report.h"
#include "kernelsweep/amd_paths/amd_path_analysis.h"
#include "kernelsweep/exit_status.h"
#include "kernelsweep/isa/isa_page.h"
#include "kernelsweep/report/output_files.h"
#include "kernelsweep/report/output_paths.h"
#include "kernelsweep/version.h"
#include "opencl_host/diagnostics.h"
#include "opencl_host/source_file.h"

namespace kernelsweep {
namespace {

// Per target compiled, the lines of the source its macros choose that a check
// device (PoCL's CPU, as the sweep's stand-in runs it) would not compile, so
// that code for waves of 64 or of 32 alone shows.
void reportLinesNotRunHere(const CommandLine& options, std::FILE* report) {
    if (options.isaTargets.empty() || options.isaTargets.front() == "list") return;
    amd_paths::AmdPathRequest request;
    request.sourcePath = options.sweep.source;
    std::string reason;
    if (!opencl_host::readSourceFile(options.sweep.source, request.sourceText, reason)) return;
    request.buildOptions = options.sweep.buildOptions;
    request.device = amd_paths::portableCheckDevice();
    request.targets = options.isaTargets;
    const amd_paths::AmdPaths paths = amd_paths::analyzeAmdPaths(request, amd_paths::Clang15());
    if (!paths.compared) {
        std::fprintf(report, "AMD paths not compared: %s\n", paths.notCompared.c_str());
        return;
    }
    for (const std::string& target : options.isaTargets)
        for (const amd_paths::NotRunRange& range : paths.notRunHere)
            if (std::find(range.targets.begin(), range.targets.end(), target) != range.targets.end())
                std::fprintf(report, "%s: not run here: %s\n", target.c_str(), amd_paths::describeRange(range).c_str());
}

}  // namespace

int runIsa(const CommandLine& options) {
    amdgpu_isa::IsaRequest request;
    request.sourcePath = options.sweep.source;
    request.buildOptions = options.sweep.buildOptions;
    request.targets = options.isaTargets;
    if (options.kernelsGiven) request.kernels = options.sweep.kernels;
    request.localSize = options.localSize.value_or(kDefaultLocalSize);

    // With the JSON on standard output, the rows go to standard error, as a sweep's run lines do.
    const bool jsonToStdout = options.jsonPath && *options.jsonPath == "-";
    std::FILE* report = jsonToStdout ? stderr : stdout;
    // The page's file is readied before anything is compiled, as the sweep's are.
    if (const std::string clash = clashingReportFile(options); !clash.empty()) {
        opencl_host::diagnose("%s", clash.c_str());
        return kExitUsage;
    }
    ReportFile page;
    std::string reason;
    if (options.htmlPath && !page.open(*options.htmlPath, reason)) {
        opencl_host::diagnose("cannot write --html %s: %s", options.htmlPath->c_str(), reason.c_str());
        return kExitUsage;
    }
    nlohmann::json json = nlohmann::json::object();
    json["version"] = kVersion;
    int status =
        amdgpu_isa::runIsaReport(request, report, stderr, options.jsonPath || options.htmlPath ? &json : nullptr)
            ? kExitPass
            : kExitUsage;

    if (status == kExitPass) reportLinesNotRunHere(options, report);

    if (options.htmlPath) {
        const nlohmann::json rows = json.contains("isa") ? json.at("isa") : nlohmann::json::array();
        if (!page.commit(isaPage(rows, options.sweep.source, options.sweep.buildOptions, status != kExitPass),
                         reason)) {
            opencl_host::diagnose("cannot write --html %s: %s", options.htmlPath->c_str(), reason.c_str());
            status = kExitUsage;
        }
    }
    if (options.jsonPath && !writeTextFile(*options.jsonPath, json.dump(2) + "\n", reason)) {
        opencl_host::diagnose("cannot write --json %s: %s", options.jsonPath->c_str(), reason.c_str());
        status = 2;
    }
    if (!streamWritten(report, reason)) {
        opencl_host::diagnose("cannot write the report: %s", reason.c_str());
        status = 2;
    }
    return status;
}

}  // namespace kernelsweep
