#pragma once
// Target names as users type them ("gfx900", "gfx90a:xnack+") and as the code
// object manager knows them ("amdgcn-amd-amdhsa--gfx900").

#include <optional>
#include <string>
#include <vector>

namespace amdgpu_isa {

// The prefix of every full name of an AMD GPU target of the HSA runtime.
inline constexpr const char* kIsaPrefix = "amdgcn-amd-amdhsa--";

// "amdgcn-amd-amdhsa--gfx900" -> "gfx900"; a name without the prefix is returned as it is.
std::string shortTargetName(const std::string& fullName);

// The processor of a short or full name, without target features: "gfx90a:xnack+" -> "gfx90a".
std::string processorOf(const std::string& name);

// The full name for what the user typed (short or full, with or without
// ":feature+"/":feature-" suffixes), when its processor is among the supported
// full names; nothing otherwise. Case is not significant.
std::optional<std::string> resolveTarget(const std::string& typed, const std::vector<std::string>& supportedFullNames);

// Splits a comma-separated target list ("gfx900,gfx1030"), dropping empty entries and spaces.
std::vector<std::string> splitTargetList(const std::string& list);

}  // namespace amdgpu_isa
