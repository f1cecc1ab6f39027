#pragma once
// The report files the command line names (--json FILE, --html FILE): readied before any
// work, so that a path that cannot be written is refused at once, and written
// at the end; a sweep that stops before any run still gives each file a
// document saying why. Every report file of a sweep goes through here, so each
// gets the same refusals and the same error document.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kernelsweep/check/run_record.h"
#include "kernelsweep/plan/command_line.h"
#include "kernelsweep/plan/run_plan.h"
#include "kernelsweep/report/json_report.h"
#include "kernelsweep/report/output_files.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

class SweepOutputs {
  public:
    // Readies every file the options name. False after the one-line diagnosis
    // ("cannot write --json nodir/out.json: No such file or directory").
    bool open(const CommandLine& options);

    // The sweep stopped before any run with the message (already diagnosed):
    // each file gets the error document. False when one could not be written (diagnosed).
    bool writeError(const SweepFacts& facts, const std::vector<DeviceInfo>& devices, const std::string& message,
                    const std::string& buildLog);

    // Every stop before the first run: the message as one line on standard
    // error with the build log (if any) after it, and the error document in
    // each file. Returns the exit status of such a stop.
    int stopBeforeRuns(const SweepFacts& facts, const std::string& message, const std::vector<DeviceInfo>& devices,
                       const std::string& buildLog);

    // The finished (or interrupted) sweep. False when a file could not be written (diagnosed).
    bool writeResult(const SweepPlan& plan, const std::vector<DeviceInfo>& devices,
                     const std::vector<RunRecord>& records, const SweepFacts& facts);

    // The end of a sweep that ran: the result into every file, then the check
    // that the report stream took every byte. Returns status, or the exit
    // status of an unwritten report (diagnosed).
    int finish(std::FILE* report, const SweepPlan& plan, const std::vector<DeviceInfo>& devices,
               const std::vector<RunRecord>& records, const SweepFacts& facts, int status);

  private:
    bool commit(ReportFile& file, const char* option, const std::string& text);

    std::unique_ptr<ReportFile> json_;
    std::unique_ptr<ReportFile> html_;
};

// Where the report lines go: standard output, or standard error when --json - takes standard output.
std::FILE* reportStream(const CommandLine& options);

// The setting of the command line as the documents carry it; the host's figures stay empty.
SweepFacts settingFacts(const CommandLine& options);

}  // namespace kernelsweep
