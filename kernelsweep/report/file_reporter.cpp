/*
 * Writes a report file once, at the sweep's end. FileReporter turns the result into text through
 * its document function, or through its error function for a sweep stopped before its runs, and
 * hands the text to the ReportFile. jsonReporter and htmlReporter bind those functions to the JSON
 * document and the HTML page.
 */
#include "kernelsweep/report/file_reporter.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "kernelsweep/report/html_page.h"
#include "kernelsweep/report/json_report.h"

namespace kernelsweep {
namespace {

// Two-space indentation and a final newline.
std::string jsonText(const nlohmann::ordered_json& document) {
    return document.dump(2) + "\n";
}

}  // namespace

FileReporter::FileReporter(std::unique_ptr<ReportFile> file, std::string option, Document document,
                           ErrorDocument error)
    : file_(std::move(file)), option_(std::move(option)), document_(std::move(document)), error_(std::move(error)) {}

// Empty on success; otherwise "cannot write <option> <path>: <reason>".
std::string FileReporter::commit(const std::string& text) {
    std::string reason;
    if (file_->commit(text, reason)) return "";
    return "cannot write " + option_ + " " + file_->path() + ": " + reason;
}

std::string FileReporter::end(const SweepResult& result) {
    return commit(document_(result));
}

std::string FileReporter::stoppedBeforeRuns(const SweepResult& result, const SweepStop& stop) {
    // Without an error function nothing is written and no failure is reported.
    if (!error_) return "";
    return commit(error_(result, stop));
}

std::unique_ptr<Reporter> jsonReporter(std::unique_ptr<ReportFile> file) {
    return std::make_unique<FileReporter>(
        std::move(file), "--json", [](const SweepResult& result) { return jsonText(sweepJson(result)); },
        [](const SweepResult& result, const SweepStop& stop) {
            // The error document is built from the setting, the devices, the stop message and the
            // build log.
            return jsonText(errorJson(result.setting, result.devices, stop.message, stop.buildLog));
        });
}

std::unique_ptr<Reporter> htmlReporter(std::unique_ptr<ReportFile> file) {
    return std::make_unique<FileReporter>(
        std::move(file), "--html", [](const SweepResult& result) { return sweepPage(result); },
        [](const SweepResult& result, const SweepStop& stop) {
            return errorPage(result.setting, result.devices, stop.message, stop.buildLog);
        });
}

}  // namespace kernelsweep
