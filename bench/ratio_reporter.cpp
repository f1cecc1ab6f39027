#include "bench/ratio_reporter.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// The console output as usual, plus the CPU time per iteration of every run,
// kept by case name. With --benchmark_display_aggregates_only the single runs
// never arrive here; the library's own median aggregate stands in for them.
class CollectingReporter : public benchmark::ConsoleReporter {
  public:
    // Colours only on a terminal, so that a saved log stays plain text.
    CollectingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                failed_ = true;
                continue;
            }
            const std::string name = caseName(run);
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            const Times times{run.GetAdjustedCPUTime() / unit, run.GetAdjustedRealTime() / unit};
            if (run.run_type == Run::RT_Iteration) {
                singleRuns_[name].push_back(times);
            } else if (run.aggregate_name == "median") {
                medians_[name] = times;
            }
        }
    }

    // Seconds per iteration (CPU, or wall-clock if asked), or a negative value when the case did not run.
    double secondsPerIteration(const std::string& name, bool wallClock) const {
        const auto runs = singleRuns_.find(name);
        if (runs != singleRuns_.end() && !runs->second.empty()) {
            std::vector<double> seconds;
            for (const Times& times : runs->second)
                seconds.push_back(wallClock ? times.real : times.cpu);
            return medianOf(seconds);
        }
        const auto median = medians_.find(name);
        if (median == medians_.end()) return -1.0;
        return wallClock ? median->second.real : median->second.cpu;
    }

    bool anyFailed() const { return failed_; }

  private:
    static std::string caseName(const Run& run) {
        const benchmark::BenchmarkName& name = run.run_name;
        return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
    }

    struct Times {
        double cpu;
        double real;
    };

    std::map<std::string, std::vector<Times>> singleRuns_;
    std::map<std::string, Times> medians_;
    bool failed_ = false;
};

std::string timeText(double seconds) {
    char text[32];
    if (seconds < 1e-6) {
        std::snprintf(text, sizeof text, "%.1f ns", seconds * 1e9);
    } else if (seconds < 1e-3) {
        std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
    } else {
        std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    }
    return text;
}

void printRatios(const CollectingReporter& reporter, const std::vector<TimeRatio>& ratios) {
    std::printf("\nRatios (median CPU time per iteration, or wall-clock where marked, same process):\n");
    for (const TimeRatio& ratio : ratios) {
        const double subject = reporter.secondsPerIteration(ratio.subject, ratio.wallClock);
        const double baseline = reporter.secondsPerIteration(ratio.baseline, ratio.wallClock);
        if (subject < 0.0 || baseline <= 0.0) {
            std::printf("  %s / %s: missing (case not run)\n", ratio.subject.c_str(), ratio.baseline.c_str());
            continue;
        }
        std::printf("  %s / %s = %.3f  (%s / %s%s)\n    %s\n", ratio.subject.c_str(), ratio.baseline.c_str(),
                    subject / baseline, timeText(subject).c_str(), timeText(baseline).c_str(),
                    ratio.wallClock ? ", wall-clock" : "", ratio.meaning.c_str());
    }
    std::fflush(stdout);
}

}  // namespace

int runBenchmarksWithRatios(int argc, char** argv, const std::vector<TimeRatio>& ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    printRatios(reporter, ratios);
    return reporter.anyFailed() ? 1 : 0;
}
