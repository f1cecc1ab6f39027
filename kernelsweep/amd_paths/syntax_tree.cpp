/*
 * Parses clang's JSON dump without exceptions; text that is not JSON yields a discarded value.
 */
#include "kernelsweep/amd_paths/syntax_tree.h"

#include <nlohmann/json.hpp>

namespace kernelsweep::amd_paths {

nlohmann::ordered_json parseSyntaxTree(const std::string& dump) {
    return nlohmann::ordered_json::parse(dump, nullptr, false);
}

}  // namespace kernelsweep::amd_paths
