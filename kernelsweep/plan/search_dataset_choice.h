#pragma once
// Which dataset a search run with a range reads, from the command line: the
// epoch's own dataset with --epoch, else --dataset-items items derived from
// the generated Cache of --cache-items Items.

#include "kernelsweep/plan/command_line.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

SearchDatasetChoice chooseSearchDataset(const CommandLine& options);

}  // namespace kernelsweep
