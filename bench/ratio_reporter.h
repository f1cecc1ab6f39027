#pragma once
// Runs the registered Google Benchmark cases and then prints, for each pair of
// cases named by the caller, the ratio of their times per iteration, both taken
// in this same process, so that the figure does not depend on the machine's
// speed of the day.

#include <string>
#include <vector>

struct TimeRatio {
    std::string subject;     // the case whose cost is asked for
    std::string baseline;    // the case it is measured against
    std::string meaning;     // one line telling the reader what the ratio says
    bool wallClock = false;  // compare real (wall-clock) times: for cases that keep several threads busy
};

// Takes the usual --benchmark_* flags. The time of a case is the median CPU
// time per iteration over its repetitions (--benchmark_repetitions): every
// case is one busy thread, so on a quiet machine that is its real time, and on
// a busy one it leaves out the time the thread spent waiting for a core. Ratios
// marked wallClock take the median real time per iteration instead. A ratio
// whose cases were filtered out is reported as missing. Returns the process's
// exit status: 1 for unknown arguments or a case that failed, else 0.
int runBenchmarksWithRatios(int argc, char** argv, const std::vector<TimeRatio>& ratios);
