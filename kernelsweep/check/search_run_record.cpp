/*
 * Sums a run's launch times and divides the nonces searched by that total, giving 0 when no time
 * was recorded.
 */
#include "kernelsweep/check/search_run_record.h"

namespace kernelsweep {

double SearchRunRecord::kernelSeconds() const {
    double total = 0;
    for (double seconds : launchSeconds) total += seconds;
    return total;
}

double SearchRunRecord::hashesPerSecond() const {
    const double seconds = kernelSeconds();
    return seconds > 0 ? static_cast<double>(tally.searched) / seconds : 0;
}

}  // namespace kernelsweep
