/*
 * Fans each sweep event out to a list of reporters, in list order. open builds the list: one
 * reporter per file named by --json or --html, a search or a dataset kind chosen by
 * options.search, then the text reporter on the report stream, then the caller's others. The event
 * methods only forward. end and stopBeforeRuns gather each reporter's failure text, where an empty
 * string means success, diagnose it, and turn it into the usage exit status.
 */
#include "kernelsweep/app/sweep_reporters.h"

#include <cstdio>
#include <optional>

#include "kernelsweep/exit_status.h"
#include "kernelsweep/format/quoted_lines.h"
#include "kernelsweep/report/file_reporter.h"
#include "kernelsweep/report/output_files.h"
#include "kernelsweep/report/output_paths.h"
#include "kernelsweep/report/search_reporters.h"
#include "kernelsweep/report/text_reporter.h"
#include "opencl_host/diagnostics.h"

namespace kernelsweep {
namespace {

// Readies the file of option at path; null after the diagnosis.
std::unique_ptr<ReportFile> readyFile(const std::string& path, const char* option) {
    auto file = std::make_unique<ReportFile>();
    std::string reason;
    // Null signals failure, and open returns false at once, so a later file is never readied after
    // an earlier one fails.
    if (file->open(path, reason)) return file;
    opencl_host::diagnose("cannot write %s %s: %s", option, path.c_str(), reason.c_str());
    return nullptr;
}

}  // namespace

bool SweepReporters::open(const CommandLine& options, std::FILE* report,
                          const std::vector<std::shared_ptr<Reporter>>& others) {
    // A clash is refused before any file is opened or created.
    if (const std::string clash = clashingReportFile(options); !clash.empty()) {
        opencl_host::diagnose("%s", clash.c_str());
        return false;
    }
    if (options.jsonPath) {
        std::unique_ptr<ReportFile> file = readyFile(*options.jsonPath, "--json");
        if (!file) return false;
        reporters_.push_back(options.search ? searchJsonReporter(std::move(file)) : jsonReporter(std::move(file)));
    }
    if (options.htmlPath) {
        std::unique_ptr<ReportFile> file = readyFile(*options.htmlPath, "--html");
        if (!file) return false;
        reporters_.push_back(options.search ? searchHtmlReporter(std::move(file)) : htmlReporter(std::move(file)));
    }
    // The text reporter follows the file reporters, so its stream is ended only after every file
    // has been written.
    if (options.search)
        reporters_.push_back(std::make_unique<SearchTextReporter>(report));
    else
        reporters_.push_back(std::make_unique<TextReporter>(report));
    // The caller's reporters are shared and go last, so they hear each event after the built-in
    // ones.
    reporters_.insert(reporters_.end(), others.begin(), others.end());
    return true;
}

void SweepReporters::begin(const SweepResult& result) {
    for (const auto& reporter : reporters_)
        reporter->begin(result);
}

void SweepReporters::searchScenarioBegins(const SweepResult& result, const SearchScenario& scenario) {
    for (const auto& reporter : reporters_)
        reporter->searchScenarioBegins(result, scenario);
}

void SweepReporters::datasetBuilt(const SweepResult& result, const DatasetBuild& build) {
    for (const auto& reporter : reporters_)
        reporter->datasetBuilt(result, build);
}

void SweepReporters::searchRunFinished(const SweepResult& result, const SearchRun& run) {
    for (const auto& reporter : reporters_)
        reporter->searchRunFinished(result, run);
}

void SweepReporters::searchHint(const SweepResult& result, const SearchRun& run, const Hint& hint) {
    for (const auto& reporter : reporters_)
        reporter->searchHint(result, run, hint);
}

void SweepReporters::runFinished(const SweepResult& result, const RunRecord& record) {
    for (const auto& reporter : reporters_)
        reporter->runFinished(result, record);
}

void SweepReporters::hint(const SweepResult& result, const RunRecord& record, const Hint& hint) {
    for (const auto& reporter : reporters_)
        reporter->hint(result, record, hint);
}

int SweepReporters::end(const SweepResult& result, int status) {
    for (const auto& reporter : reporters_) {
        // Every reporter's end runs even after an earlier one has failed. Any non-empty failure
        // turns the status into kExitUsage, whatever status came in.
        const std::string failure = reporter->end(result);
        if (failure.empty()) continue;
        opencl_host::diagnose("%s", failure.c_str());
        status = kExitUsage;
    }
    return status;
}

int SweepReporters::stopBeforeRuns(const SweepResult& result, const SweepStop& stop) {
    opencl_host::diagnose("%s", stop.message.c_str());
    // The build log goes out through quotedLines right after the message, before any reporter
    // writes its stop document.
    std::fputs(quotedLines(stop.buildLog).c_str(), stderr);
    for (const auto& reporter : reporters_) {
        const std::string failure = reporter->stoppedBeforeRuns(result, stop);
        // A failed stop document is diagnosed but does not change the result, which is kExitUsage
        // in every case.
        if (!failure.empty()) opencl_host::diagnose("%s", failure.c_str());
    }
    return kExitUsage;
}

std::FILE* reportStream(const CommandLine& options) {
    return options.jsonPath && *options.jsonPath == "-" ? stderr : stdout;
}

SweepSetting sweepSetting(const CommandLine& options) {
    SweepSetting setting;
    setting.sweep = options.sweep;
    // The placement comes from currentPlacement(), not from the options. Only the sweep itself is
    // taken from the command line.
    setting.placement = currentPlacement();
    return setting;
}

}  // namespace kernelsweep
