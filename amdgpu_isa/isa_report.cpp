#include "amdgpu_isa/isa_report.h"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "amdgpu_isa/comgr_compile.h"
#include "amdgpu_isa/comgr_metadata.h"
#include "amdgpu_isa/isa_rows.h"
#include "amdgpu_isa/occupancy.h"
#include "amdgpu_isa/target_names.h"
#include "opencl_host/source_file.h"

namespace amdgpu_isa {

namespace {

struct ResolvedTarget {
    std::string typed;
    std::string isaName;
};

std::string joinedShortNames(const std::vector<std::string>& fullNames) {
    std::string list;
    for (const std::string& name : fullNames)
        list += (list.empty() ? "" : ", ") + shortTargetName(name);
    return list;
}

std::string baseName(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void printLog(std::FILE* err, const std::string& log) {
    if (log.empty()) return;
    std::fputs(log.c_str(), err);
    if (log.back() != '\n') std::fputc('\n', err);
}

bool listTargets(std::FILE* out, nlohmann::json* jsonOut) {
    nlohmann::json names = nlohmann::json::array();
    for (const std::string& full : supportedIsaNames()) {
        std::fprintf(out, "%s\n", shortTargetName(full).c_str());
        names.push_back(shortTargetName(full));
    }
    if (jsonOut != nullptr) (*jsonOut)["isa_targets"] = names;
    return true;
}

// The rows of one target's build, in the order asked for; false when a kernel asked for is missing.
bool reportKernels(const ResolvedTarget& target, const std::vector<KernelResources>& kernels, const IsaRequest& request,
                   std::FILE* out, std::FILE* err, nlohmann::json& rows) {
    std::vector<const KernelResources*> chosen;
    bool allFound = true;
    if (request.kernels.empty()) {
        for (const KernelResources& kernel : kernels)
            chosen.push_back(&kernel);
    } else {
        for (const std::string& name : request.kernels) {
            auto found = std::find_if(kernels.begin(), kernels.end(),
                                      [&](const KernelResources& kernel) { return kernel.name == name; });
            if (found == kernels.end()) {
                std::fprintf(err, "kernelsweep: %s: the source has no kernel named '%s'\n", target.typed.c_str(),
                             name.c_str());
                allFound = false;
            } else {
                chosen.push_back(&*found);
            }
        }
    }
    const std::string processor = processorOf(target.isaName);
    for (const KernelResources* kernel : chosen) {
        IsaRow row;
        row.target = target.typed;
        row.isaName = target.isaName;
        row.kernel = *kernel;
        row.targetHasAgprs = hasAgprs(processor);
        row.localSize = request.localSize;
        if (std::optional<TargetLimits> limits = targetLimits(processor, kernel->wavefrontSize)) {
            KernelUse use{kernel->vgprCount, kernel->sgprCount, kernel->ldsBytes, kernel->maxFlatWorkgroupSize,
                          kernel->requiredWorkgroupSize};
            row.occupancy = computeOccupancy(*limits, use, request.localSize);
        }
        std::fprintf(out, "%s\n", formatIsaLine(row).c_str());
        for (const std::string& warning : isaRowWarnings(row)) {
            std::fprintf(out, "%s\n", warning.c_str());
            std::fflush(out);
            std::fprintf(err, "kernelsweep: %s\n", warning.c_str());
        }
        rows.push_back(isaRowJson(row));
    }
    return allFound;
}

}  // namespace

bool available() {
    return true;
}

bool runIsaReport(const IsaRequest& request, std::FILE* out, std::FILE* err, nlohmann::json* jsonOut) {
    if (request.targets.size() == 1 && request.targets[0] == "list") return listTargets(out, jsonOut);
    if (request.targets.empty()) {
        std::fprintf(err, "kernelsweep: --isa: no target given (for example gfx900,gfx1030; 'list' shows them all)\n");
        return false;
    }
    if (request.localSize == 0) {
        std::fprintf(err, "kernelsweep: --local: a work-group of 0 work-items cannot run\n");
        return false;
    }

    // Every name is checked before anything is compiled.
    const std::vector<std::string> supported = supportedIsaNames();
    std::vector<ResolvedTarget> targets;
    std::vector<std::string> unknown;
    for (const std::string& typed : request.targets) {
        std::optional<std::string> isaName = resolveTarget(typed, supported);
        if (isaName) {
            targets.push_back({typed, *isaName});
        } else {
            unknown.push_back("'" + typed + "'");
        }
    }
    if (!unknown.empty()) {
        std::string names;
        for (const std::string& name : unknown)
            names += (names.empty() ? "" : ", ") + name;
        std::fprintf(err, "kernelsweep: --isa: unknown target%s %s; supported: %s\n", unknown.size() > 1 ? "s" : "",
                     names.c_str(), joinedShortNames(supported).c_str());
        return false;
    }

    std::string source;
    if (request.sourceText) {
        source = *request.sourceText;
    } else {
        std::string error;
        if (!opencl_host::readSourceFile(request.sourcePath, source, error)) {
            std::fprintf(err, "kernelsweep: cannot read the source '%s': %s\n", request.sourcePath.c_str(),
                         error.c_str());
            return false;
        }
    }

    const std::vector<std::string> options = splitBuildOptions(request.buildOptions);
    const std::string sourceName = baseName(request.sourcePath);
    nlohmann::json rows = nlohmann::json::array();
    bool allWell = true;
    for (const ResolvedTarget& target : targets) {
        CompileOutcome build = compileOpenCl(source, sourceName, target.isaName, options);
        if (!build.built) {
            std::fprintf(err, "kernelsweep: the build for %s failed (%s) with the options \"%s\"; build log:\n",
                         target.typed.c_str(), build.failedStep.c_str(), request.buildOptions.c_str());
            printLog(err, build.log);
            allWell = false;
            continue;
        }
        if (!build.log.empty()) {
            std::fprintf(err, "kernelsweep: the build for %s printed:\n", target.typed.c_str());
            printLog(err, build.log);
        }
        MetadataOutcome metadata = readKernelResources(build.codeObject);
        if (!metadata.read) {
            std::fprintf(err, "kernelsweep: %s: %s\n", target.typed.c_str(), metadata.error.c_str());
            allWell = false;
            continue;
        }
        if (!reportKernels(target, metadata.kernels, request, out, err, rows)) allWell = false;
    }
    std::fflush(out);
    if (jsonOut != nullptr) (*jsonOut)["isa"] = rows;
    return allWell;
}

}  // namespace amdgpu_isa
