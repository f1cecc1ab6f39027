#pragma once
// What a preprocessor kept of a source: read from clang's -E output, whose line
// markers ("# 12 \"kernels.cl\" 2") say which file and line each output line
// comes from. A line counts as kept when its output holds code; the compiler's
// own headers and built-in text are left out.

#include <map>
#include <set>
#include <string>

namespace kernelsweep::amd_paths {

// file name (as the markers give it) -> its kept line numbers
using KeptLines = std::map<std::string, std::set<unsigned>>;

KeptLines keptLines(const std::string& preprocessed);

// The lines of `kept` that `other` does not keep.
KeptLines linesOnlyIn(const KeptLines& kept, const KeptLines& other);

// The names the prelude's macros led to in the user's lines of preprocessed
// text (kernelsweep_amd_bitalign -> amd_bitalign, kernelsweep_amdgcn_perm ->
// __builtin_amdgcn_perm, kernelsweep_sub_group_broadcast -> sub_group_broadcast),
// in order of name.
std::set<std::string> emulationsCalled(const std::string& preprocessed);

}  // namespace kernelsweep::amd_paths
