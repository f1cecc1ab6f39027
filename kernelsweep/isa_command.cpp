#include "kernelsweep/isa_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "amdgpu_isa/isa_report.h"
#include "kernelsweep/version.h"
#include "opencl_host/diagnostics.h"

namespace kernelsweep {
namespace {

bool flushed(std::FILE* out, std::string& reason) {
    errno = 0;
    const bool ok = std::fflush(out) == 0 && !std::ferror(out);
    if (!ok) reason = std::strerror(errno != 0 ? errno : EIO);
    return ok;
}

bool writeText(const std::string& path, const std::string& text, std::string& reason) {
    std::FILE* out = path == "-" ? stdout : std::fopen(path.c_str(), "w");
    if (out == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    std::fwrite(text.data(), 1, text.size(), out);
    bool ok = flushed(out, reason);
    if (out != stdout && std::fclose(out) != 0 && ok) {
        reason = std::strerror(errno);
        ok = false;
    }
    return ok;
}

}  // namespace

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
    nlohmann::json json = nlohmann::json::object();
    json["version"] = kVersion;
    int status = amdgpu_isa::runIsaReport(request, report, stderr, options.jsonPath ? &json : nullptr);

    std::string reason;
    if (options.jsonPath && !writeText(*options.jsonPath, json.dump(2) + "\n", reason)) {
        opencl_host::diagnose("cannot write --json %s: %s", options.jsonPath->c_str(), reason.c_str());
        status = 2;
    }
    if (!flushed(report, reason)) {
        opencl_host::diagnose("cannot write the report: %s", reason.c_str());
        status = 2;
    }
    return status;
}

}  // namespace kernelsweep
