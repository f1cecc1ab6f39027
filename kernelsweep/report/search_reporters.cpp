/*
 * Implements the search sweep's reporters. SearchTextReporter writes each event's lines to its
 * stream as the event happens. The JSON and HTML reporters are FileReporters, each given a builder
 * for the whole result and another for a search that stops before its first run. The text writes
 * are not checked one by one: end checks the stream once and turns any failure into the message it
 * returns.
 */
#include "kernelsweep/report/search_reporters.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "kernelsweep/format/wrapped_line.h"
#include "kernelsweep/report/file_reporter.h"
#include "kernelsweep/report/html_page.h"
#include "kernelsweep/report/json_report.h"
#include "kernelsweep/report/search_json.h"
#include "kernelsweep/report/search_lines.h"
#include "kernelsweep/report/search_page.h"

namespace kernelsweep {

// Writes text; a failed write shows in ferror(out_) at the end.
void SearchTextReporter::write(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out_);
}

void SearchTextReporter::begin(const SweepResult& result) {
    write(searchSettingLines(result));
}

void SearchTextReporter::searchScenarioBegins(const SweepResult& result, const SearchScenario& scenario) {
    write(searchScenarioLines(scenario));
    // The simulator note goes under the scenario line: two spaces of indent, four on each
    // continuation line.
    if (result.setting.simulated)
        write(wrappedLine("built for the simulator with \"" + result.setting.simulatorBuildOptions +
                              "\": unoptimised, so that every access the source makes is simulated",
                          "  ", "    "));
}

void SearchTextReporter::datasetBuilt(const SweepResult&, const DatasetBuild& build) {
    write(datasetBuildLine(build));
}

void SearchTextReporter::searchRunFinished(const SweepResult&, const SearchRun& run) {
    write(searchRunLines(run));
    // Flushed after each run, so a run's lines appear while the later runs are still going.
    std::fflush(out_);
}

void SearchTextReporter::searchHint(const SweepResult&, const SearchRun& run, const Hint& hint) {
    write(searchLateHintLine(run, hint));
}

std::string SearchTextReporter::end(const SweepResult& result) {
    write(searchClosingLines(result));
    std::string reason;
    // An empty return means every byte went through; otherwise the stream's reason is returned as
    // a message.
    if (!streamWritten(out_, reason)) return "cannot write the report: " + reason;
    return "";
}

std::string SearchTextReporter::stoppedBeforeRuns(const SweepResult&, const SweepStop&) {
    return "";
}

std::unique_ptr<Reporter> searchJsonReporter(std::unique_ptr<ReportFile> file) {
    return std::make_unique<FileReporter>(
        std::move(file), "--json", searchJson, [](const SweepResult& result, const SweepStop& stop) {
            // The error document, indented by two spaces and ended by a newline.
            return errorJson(result.setting, result.devices, stop.message, stop.buildLog, "search").dump(2) + "\n";
        });
}

std::unique_ptr<Reporter> searchHtmlReporter(std::unique_ptr<ReportFile> file) {
    return std::make_unique<FileReporter>(
        std::move(file), "--html", searchPage, [](const SweepResult& result, const SweepStop& stop) {
            return errorPage(result.setting, result.devices, stop.message, stop.buildLog, true);
        });
}

}  // namespace kernelsweep
