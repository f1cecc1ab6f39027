#pragma once
// Every report a sweep writes, behind one front: the text report on its
// stream and one reporter per file the command line names (--json FILE,
// --html FILE), a search sweep's (--search) or a dataset sweep's. The files
// are readied before any work, so that a path that cannot be written is
// refused at once, and written at the end; a sweep that stops before any run
// still gives each file a document saying why.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kernelsweep/check/sweep_result.h"
#include "kernelsweep/plan/command_line.h"
#include "kernelsweep/report/reporter.h"

namespace kernelsweep {

class SweepReporters {
  public:
    // Readies the text report on report and every file the options name;
    // others are heard after them. False after the one-line diagnosis
    // ("cannot write --json nodir/out.json: No such file or directory").
    bool open(const CommandLine& options, std::FILE* report,
              const std::vector<std::shared_ptr<Reporter>>& others = {});

    void begin(const SweepResult& result);
    void runFinished(const SweepResult& result, const RunRecord& record);
    void hint(const SweepResult& result, const RunRecord& record, const Hint& hint);
    void searchScenarioBegins(const SweepResult& result, const SearchScenario& scenario);
    void datasetBuilt(const SweepResult& result, const DatasetBuild& build);
    void searchRunFinished(const SweepResult& result, const SearchRun& run);
    void searchHint(const SweepResult& result, const SearchRun& run, const Hint& hint);

    // The end of a sweep that ran: the result into every file, then the
    // check that the report stream took every byte. Returns status, or the
    // exit status of an unwritten report (diagnosed).
    int end(const SweepResult& result, int status);

    // Every stop before the first run: the message as one line on standard
    // error with the build log (if any) after it, and the error document in
    // each file. Returns the exit status of such a stop.
    int stopBeforeRuns(const SweepResult& result, const SweepStop& stop);

  private:
    // The files' reporters first, the text report last: its stream is
    // checked once everything else is written.
    std::vector<std::shared_ptr<Reporter>> reporters_;
};

// Where the report lines go: standard output, or standard error when --json - takes standard output.
std::FILE* reportStream(const CommandLine& options);

// The setting of the command line, held once for every report.
SweepSetting sweepSetting(const CommandLine& options);

}  // namespace kernelsweep
