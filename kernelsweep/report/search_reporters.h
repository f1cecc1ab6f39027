#pragma once
// The reports of a search sweep (--search): the text report streams its
// lines as scenarios start, datasets are built and runs finish; the JSON
// document and the HTML page are written whole at the end. Each reads the
// verdicts and totals settled in the SweepResult.

#include <cstdio>
#include <memory>
#include <string>

#include "kernelsweep/report/output_files.h"
#include "kernelsweep/report/reporter.h"

namespace kernelsweep {

class SearchTextReporter : public Reporter {
  public:
    explicit SearchTextReporter(std::FILE* out) : out_(out) {}

    void begin(const SweepResult& result) override;
    void searchScenarioBegins(const SweepResult& result, const SearchScenario& scenario) override;
    void datasetBuilt(const SweepResult& result, const DatasetBuild& build) override;
    void searchRunFinished(const SweepResult& result, const SearchRun& run) override;
    void searchHint(const SweepResult& result, const SearchRun& run, const Hint& hint) override;
    // The closing lines, then the check that the stream took every byte.
    std::string end(const SweepResult& result) override;
    // Nothing: the one line on standard error says it all.
    std::string stoppedBeforeRuns(const SweepResult& result, const SweepStop& stop) override;

  private:
    void write(const std::string& text);

    std::FILE* out_;
};

// The search's JSON document (search_json.h) and page (search_page.h) into
// file at the end. A search that stops before its first run writes the error
// document and page a dataset sweep writes, the document of kind "search".
std::unique_ptr<Reporter> searchJsonReporter(std::unique_ptr<ReportFile> file);
std::unique_ptr<Reporter> searchHtmlReporter(std::unique_ptr<ReportFile> file);

}  // namespace kernelsweep
