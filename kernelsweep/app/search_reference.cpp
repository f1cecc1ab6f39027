/*
 * Derives the host's search dataset for the command line's choice, with a progress meter on a
 * terminal. It then writes the host's search of the nonce range to standard output, with no device
 * opened.
 */
#include "kernelsweep/app/search_reference.h"

#include <cstdio>
#include <string>

#include "kernelsweep/exit_status.h"
#include "kernelsweep/plan/search_dataset_choice.h"
#include "kernelsweep/reference/host_search_dataset.h"
#include "kernelsweep/reference/search_listing.h"
#include "kernelsweep/report/progress_meter.h"
#include "opencl_host/diagnostics.h"

namespace kernelsweep {

int runSearchReference(const CommandLine& options) {
    const SearchDatasetChoice choice = chooseSearchDataset(options);
    ProgressMeter progress(progressTerminal(), choice.items);
    std::uint64_t reported = 0;
    // The callback reports the total done so far, while the meter takes a step, so reported keeps
    // the previous total to turn totals into steps.
    const HostSearchDataset dataset = HostSearchDataset::make(choice, [&](std::uint64_t done, std::uint64_t) {
        progress.advance(done - reported);
        reported = done;
    });
    progress.clear();

    const SearchSetting& search = options.searchSetting;
    std::string reason;
    // An absent start reads as 0 and an absent count as kDefaultReferenceCount; a failed write is
    // diagnosed with its reason and ends in the usage status.
    if (!writeSearchLines(stdout, dataset.view(), search.header, search.start.value_or(0),
                          search.count.value_or(kDefaultReferenceCount), search.target, reason)) {
        opencl_host::diagnose("cannot write the search's lines: %s", reason.c_str());
        return kExitUsage;
    }
    return kExitPass;
}

}  // namespace kernelsweep
