#pragma once
// The text report on its stream (standard output, or standard error when the
// JSON takes standard output): the setting, devices and scenarios at begin,
// each run's lines as it finishes, late hints, then the closing lines.

#include <cstdio>
#include <string>

#include "kernelsweep/report/reporter.h"

namespace kernelsweep {

class TextReporter : public Reporter {
  public:
    explicit TextReporter(std::FILE* out) : out_(out) {}

    void begin(const SweepResult& result) override;
    void runFinished(const SweepResult& result, const RunRecord& record) override;
    void hint(const SweepResult& result, const RunRecord& record, const Hint& hint) override;
    // The closing lines, then the check that the stream took every byte.
    std::string end(const SweepResult& result) override;
    // Nothing: the one line on standard error says it all.
    std::string stoppedBeforeRuns(const SweepResult& result, const SweepStop& stop) override;

  private:
    void write(const std::string& text);

    std::FILE* out_;
};

}  // namespace kernelsweep
