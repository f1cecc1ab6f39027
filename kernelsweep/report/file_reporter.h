#pragma once
// A report written whole at the end into a file the command line names
// (--json FILE, --html FILE), through a ReportFile readied before any work:
// the result's document, or the error document of a sweep that stopped
// before its first run.

#include <functional>
#include <memory>
#include <string>

#include "kernelsweep/report/output_files.h"
#include "kernelsweep/report/reporter.h"

namespace kernelsweep {

class FileReporter : public Reporter {
  public:
    using Document = std::function<std::string(const SweepResult&)>;
    using ErrorDocument = std::function<std::string(const SweepResult&, const SweepStop&)>;

    // option names the file in a failure's reason ("--json"). Without error,
    // a sweep that stops before its first run leaves the file as it was.
    FileReporter(std::unique_ptr<ReportFile> file, std::string option, Document document, ErrorDocument error);

    std::string end(const SweepResult& result) override;
    std::string stoppedBeforeRuns(const SweepResult& result, const SweepStop& stop) override;

  private:
    std::string commit(const std::string& text);

    std::unique_ptr<ReportFile> file_;
    std::string option_;
    Document document_;
    ErrorDocument error_;
};

// The JSON document (json_report.h) and the HTML page (html_page.h) into file.
std::unique_ptr<Reporter> jsonReporter(std::unique_ptr<ReportFile> file);
std::unique_ptr<Reporter> htmlReporter(std::unique_ptr<ReportFile> file);

}  // namespace kernelsweep
