#pragma once
// What a sweep says of the source's AMD paths: what ran through the prelude's
// emulations, what fell back, and the lines no check ran, as text lines, JSON
// and a block of the page.

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "kernelsweep/amd_paths/amd_path_analysis.h"

namespace kernelsweep {

// "AMD paths: cl_amd_media_ops emulated (amd_bitalign), with gfx900's macros" and
// one line per feature left out, each wrapped to the terminal's width; empty
// when the source has no AMD path.
std::string amdPathsLines(const amd_paths::AmdPaths& paths);

// A run's AMD macro set as its line names it: "gfx1030 macros (wave 32)", or
// "gfx1030 macros (sub-groups of 32)" where the kernel's sub-groups are
// emulated (subGroupSize > 0); empty for a run of the source as it is.
std::string macroSetText(const std::string& macros, unsigned subGroupSize = 0);

// A run's AMD macro set in its JSON: {"amd_macros": "gfx1030", "wave_size": 32,
// "sub_group_size": 32}, nulls without one.
nlohmann::ordered_json macroSetJson(const std::string& macros, unsigned subGroupSize = 0);

// One "not run here: kernels.cl:12-14, under __AMDGCN__ (...)" line per range,
// with its reason, wrapped to the terminal's width.
std::string notRunHereLines(const amd_paths::AmdPaths& paths);

// The final verdict line with ", N lines not run here" before its end when N > 0.
std::string withLinesNotRunHere(std::string finalLine, const amd_paths::AmdPaths& paths);

// {"compared", "not_compared", "emulated", "fallbacks", "macro_sets", "lines_not_run_here",
//  "not_run_here": [{file, first, last, condition, targets, reason}]}; macro_sets
// names each set that ran, its wave size and its kernels (null: every kernel).
nlohmann::ordered_json amdPathsJson(const amd_paths::AmdPaths& paths);

// The page's block of lines not run here; empty when there are none.
std::string notRunHereBlock(const amd_paths::AmdPaths& paths);

}  // namespace kernelsweep
