#pragma once
// What every JSON document of a run of kernelsweep says about itself, whatever
// kind of kernels it checked: the format version, the tool's version, when
// and where it ran (the host, the Slurm job), what it ran (the source's hash,
// kernels, build options, device choice), and per device the card's identity.
// The fleet merge places documents and cards by these fields, so the dataset
// sweep's document and the search's are written by the same code.

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kernelsweep/check/sweep_result.h"
#include "kernelsweep/placement/run_placement.h"
#include "kernelsweep/sweep_types.h"

namespace kernelsweep {

// The text, or null for an empty one.
nlohmann::ordered_json textOrNull(const std::string& text);

// The Slurm job the run was part of; null outside Slurm.
nlohmann::ordered_json slurmJson(const SchedulerPlacement& slurm);

// The setting, added to document in this order after whatever it holds.
void addDocumentSetting(nlohmann::ordered_json& document, const SweepSetting& setting);

// What the device reports of itself, before any run, and what tells the card apart.
nlohmann::ordered_json deviceIdentityJson(const DeviceInfo& device, const RunPlacement& placement);

}  // namespace kernelsweep
