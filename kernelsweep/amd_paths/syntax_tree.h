#pragma once
// clang's syntax tree of a source (its -ast-dump=json), parsed. The dump of a
// kernel with its headers runs to megabytes, and both the sub-group rewrite and
// the uniformity check read it on every sweep, so the parse lives here, in the
// one file of this library that is compiled optimised.

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace kernelsweep::amd_paths {

// The tree, or a discarded value (is_discarded()) when the text is not JSON.
nlohmann::ordered_json parseSyntaxTree(const std::string& dump);

}  // namespace kernelsweep::amd_paths
