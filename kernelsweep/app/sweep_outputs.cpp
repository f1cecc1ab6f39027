/*
 * Keeps up to two report files, the JSON and the HTML document, from before any work until the end
 * of the sweep. open refuses clashing paths and readies each named file up front, then a sweep
 * ends either through stopBeforeRuns, which writes the error document, or through finish, which
 * writes the result and checks the report stream. Each write failure is diagnosed once and folded
 * into a false or an exit status. A failed file never keeps the other from being written.
 */
#include "kernelsweep/app/sweep_outputs.h"

#include <cstdio>

#include "kernelsweep/exit_status.h"
#include "kernelsweep/report/html_page.h"
#include "kernelsweep/report/output_paths.h"
#include "opencl_host/diagnostics.h"

namespace kernelsweep {
namespace {

// Two-space indentation, and a closing newline so the file ends in a complete line.
std::string jsonText(const nlohmann::ordered_json& document) {
    return document.dump(2) + "\n";
}

// Readies the file of option at path into file; false after the diagnosis.
bool readyFile(const std::optional<std::string>& path, const char* option, std::unique_ptr<ReportFile>& file) {
    // An option left off is not a failure: its member stays null, and every later write skips it.
    if (!path) return true;
    file = std::make_unique<ReportFile>();
    std::string reason;
    if (file->open(*path, reason)) return true;
    opencl_host::diagnose("cannot write %s %s: %s", option, path->c_str(), reason.c_str());
    // Leaves the member null after a failed open, so no later write reaches a file that was never
    // readied.
    file.reset();
    return false;
}

}  // namespace

bool SweepOutputs::open(const CommandLine& options) {
    if (const std::string clash = clashingReportFile(options); !clash.empty()) {
        opencl_host::diagnose("%s", clash.c_str());
        return false;
    }
    // The && stops at the first refusal, so when --json fails, --html is not readied or diagnosed.
    return readyFile(options.jsonPath, "--json", json_) && readyFile(options.htmlPath, "--html", html_);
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
    // The commit comes before "&& written", so it runs even when the other file has already
    // failed, and both failures are diagnosed.
    if (json_) written = commit(*json_, "--json", jsonText(errorJson(facts, devices, message, buildLog))) && written;
    if (html_) written = commit(*html_, "--html", errorPage(facts, devices, message, buildLog)) && written;
    return written;
}

int SweepOutputs::stopBeforeRuns(const SweepFacts& facts, const std::string& message,
                                 const std::vector<DeviceInfo>& devices, const std::string& buildLog) {
    opencl_host::diagnose("%s", message.c_str());
    // The empty check also guards back(), which an empty string would not allow.
    if (!buildLog.empty()) {
        std::fputs(buildLog.c_str(), stderr);
        // A newline is added to a log that lacks one, so later standard-error lines start on their
        // own line.
        if (buildLog.back() != '\n') std::fputc('\n', stderr);
    }
    // A failed file write is already diagnosed and cannot change the result, which is always
    // kExitUsage.
    writeError(facts, devices, message, buildLog);
    return kExitUsage;
}

bool SweepOutputs::writeResult(const SweepPlan& plan, const std::vector<DeviceInfo>& devices,
                               const std::vector<RunRecord>& records, const SweepFacts& facts) {
    bool written = true;
    if (json_) written = commit(*json_, "--json", jsonText(sweepJson(plan, devices, records, facts))) && written;
    if (html_) written = commit(*html_, "--html", sweepPage(plan, devices, records, facts)) && written;
    return written;
}

int SweepOutputs::finish(std::FILE* report, const SweepPlan& plan, const std::vector<DeviceInfo>& devices,
                         const std::vector<RunRecord>& records, const SweepFacts& facts, int status) {
    // The files go first and the stream check second, so a failure of either turns a passing
    // status into kExitUsage.
    if (!writeResult(plan, devices, records, facts)) status = kExitUsage;
    std::string reason;
    if (!streamWritten(report, reason)) {
        opencl_host::diagnose("cannot write the report: %s", reason.c_str());
        status = kExitUsage;
    }
    return status;
}

std::FILE* reportStream(const CommandLine& options) {
    // With "--json -", the JSON document takes standard output, so the text report moves to
    // standard error.
    return options.jsonPath && *options.jsonPath == "-" ? stderr : stdout;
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
