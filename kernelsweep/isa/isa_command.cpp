#include "kernelsweep/isa/isa_command.h"

#include <cstdio>

#include "amdgpu_isa/isa_report.h"
#include "kernelsweep/exit_status.h"
#include "kernelsweep/isa/isa_page.h"
#include "kernelsweep/report/output_files.h"
#include "kernelsweep/report/output_paths.h"
#include "kernelsweep/version.h"
#include "opencl_host/diagnostics.h"

namespace kernelsweep {

int runIsa(const CommandLine& options) {
    amdgpu_isa::IsaRequest request;
    request.sourcePath = options.source;
    request.buildOptions = options.buildOptions;
    request.targets = options.isaTargets;
    if (options.kernelsGiven) request.kernels = options.kernels;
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
        amdgpu_isa::runIsaReport(request, report, stderr, options.jsonPath || options.htmlPath ? &json : nullptr);

    if (options.htmlPath) {
        const nlohmann::json rows = json.contains("isa") ? json.at("isa") : nlohmann::json::array();
        if (!page.commit(isaPage(rows, options.source, options.buildOptions, status != kExitPass), reason)) {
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
