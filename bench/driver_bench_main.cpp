// Benchmarks of the tool's host work outside the reference: the Cache fill
// and the printed report.

#include "bench/bench_cache.h"
#include "bench/ratio_reporter.h"

int main(int argc, char** argv) {
    benchCache();  // the report's sample Words come from the run's Cache
    return runBenchmarksWithRatios(
        argc, argv,
        {
            {"fillCache", "memsetCacheBytes", "filling the Cache from its generator against writing its bytes"},
            {"printReport/devnull", "fwriteReportText/devnull",
             "formatting and printing the report against writing its text"},
        });
}
