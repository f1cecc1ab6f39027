#pragma once
// kernelcheck's exit statuses. Its report is the product whatever the kernels
// computed, so success means the report was printed, not that items matched
// (kernelsweep's statuses, which judge the items, are its own).

namespace kernelcheck {

constexpr int kExitReportPrinted = 0;  // the rows and the summary lines reached standard output
constexpr int kExitFailed = 1;         // no build, no source, no AMD GPU, or a report that was not written

}  // namespace kernelcheck
