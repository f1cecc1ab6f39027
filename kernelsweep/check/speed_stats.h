#pragma once
// Speed over repeated passes: per device, kernel and scenario the least,
// median and greatest items per second of the passes, and each kernel against
// the first one. Computed once here; the text and JSON reports only format it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kernelsweep/check/ratio_statistics.h"
#include "kernelsweep/format/rate_text.h"

namespace kernelsweep {

// One finished pass of one kernel over one scenario on one device.
struct PassSpeed {
    std::size_t deviceSlot = 0;
    std::string kernel;
    std::size_t scenario = 0;      // the plan's scenario index
    unsigned pass = 0;             // 0-based
    std::uint64_t items = 0;       // items checked
    double kernelSeconds = 0;      // from the launches' profiling events
    std::uint64_t workGroups = 0;  // work-groups of its largest launch
    unsigned computeUnits = 0;     // of its device
    std::uint32_t localSize = 0;   // the work-group size its launches ran at
    bool localDeclared = false;    // the kernel's reqd_work_group_size chose it
};

// A rate below kShortestTimedLaunchSeconds of kernel time, or from launches of
// fewer work-groups than the device has compute units, measures the launch's
// start and end and idle compute units rather than the kernel: such figures
// are shown but not ranked.
bool tooShortToTime(const PassSpeed& pass);

struct SpeedRow {
    std::size_t deviceSlot = 0;
    std::string kernel;
    std::size_t scenario = 0;
    std::size_t passes = 0;  // passes the figures cover
    double minRate = 0;      // items per second
    double medianRate = 0;
    double maxRate = 0;
    double spread = 0;         // (max - min) / median
    bool tooShort = false;     // the median pass is too short to time honestly
    double medianSeconds = 0;  // kernel seconds of the median pass (for the mark)
    double sigma = 0;          // the rates' standard deviation
    std::size_t outliers = 0;  // passes whose rate stands out (countOutliers)
    std::uint32_t localSize = 0;  // the work-group size of its passes
    bool localDeclared = false;
};

// A kernel against the sweep's first kernel on one device and scenario.
struct SpeedComparison {
    std::size_t deviceSlot = 0;
    std::size_t scenario = 0;
    std::string kernel;
    std::string baseline;
    std::size_t passes = 0;  // passes both kernels finished
    double ratioMedian = 0;  // median rate of kernel / median rate of baseline
    double ratioMin = 0;     // the least and greatest of the ratios pass by pass
    double ratioMax = 0;
    RatioStatistics stats;   // of the ratios pass by pass: interval, confidence, verdict, σ, outliers
    // The work-group sizes the two ran at; compared all the same where they differ.
    std::uint32_t localSize = 0;
    bool localDeclared = false;
    std::uint32_t baselineLocalSize = 0;
    bool baselineLocalDeclared = false;

    bool shapesDiffer() const { return localSize != baselineLocalSize; }
};

struct SpeedSummary {
    std::vector<SpeedRow> rows;  // by device, scenario, then kernel in the sweep's order
    std::vector<SpeedComparison> comparisons;
};

// The median of values (the mean of the middle two for an even count); 0 for none.
double median(std::vector<double> values);

// The rows of every device, kernel and scenario with a timed pass, and, with
// two or more kernels, every other kernel against kernels[0] where neither is
// too short to time. Passes of zero kernel seconds are left out.
SpeedSummary summarizeSpeed(const std::vector<PassSpeed>& passes, const std::vector<std::string>& kernels);

}  // namespace kernelsweep
