#pragma once
// Which sub-group calls may be reached by only part of a work-group. The
// emulation stands on work-group barriers, so a call that some work-items
// skip would wait for them (or read scratch they never wrote): such a kernel
// cannot be run on it. A small divergence analysis over clang's syntax tree
// (its JSON dump) finds them: a value varies over the work-group when it comes
// from a work-item's id, an atomic, a sub-group exchange, or a variable,
// parameter or function result that took such a value (kernel arguments and
// constants do not vary). A call is divergent when it is control-dependent on
// a varying condition: an if, ?:, &&, ||, switch or loop condition, or a
// return, break or continue under one earlier in an enclosing block. A helper
// called where control is divergent has all its calls divergent. The analysis
// errs on the side of divergence.

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kernelsweep::amd_paths {

struct DivergentCall {
    std::string builtin;  // the sub-group built-in called
    std::size_t offset;   // where in the source; std::string::npos when the tree does not say
};

// The calls of sub-group built-ins that synchronise or exchange values and
// that some work-items of a work-group may not reach, in one syntax tree.
std::vector<DivergentCall> divergentSubGroupCalls(const nlohmann::ordered_json& syntaxTree);
std::vector<DivergentCall> divergentSubGroupCalls(const std::string& syntaxTree);

}  // namespace kernelsweep::amd_paths
