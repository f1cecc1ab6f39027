#pragma once
// Choosing platforms and devices the way a person names them on a command
// line: by index, or by text that the name contains, compared without regard
// to case. Every program of the project chooses through these functions.

#include <cstddef>
#include <string>
#include <vector>

#include "opencl_host/bindings.h"

namespace opencl_host {

// text with A..Z lowered; every other byte, those above 0x7F included, as it is.
std::string lowerCased(std::string text);

// Whether name contains text, both lowered. An empty text is in every name.
bool nameContains(const std::string& name, const std::string& text);

// Whether selector is a non-empty run of decimal digits, which makes it an index.
bool isIndexSelector(const std::string& selector);

// The outcome of a platform search.
struct PlatformMatch {
    std::size_t index = 0;               // the chosen platform, when found
    bool found = false;                  //
    std::vector<std::string> namesSeen;  // names asked for, in order, up to and including the match
};

// Finds the platform selector names: an index into platforms, or the first
// platform whose name contains the selector's text. Names are asked in order
// and only until the match (an index asks its platform's name alone, an index
// past the last platform every name); a failed name query is reported on
// standard error and the platform counts as unnamed.
PlatformMatch findPlatform(const std::vector<cl::Platform>& platforms, const std::string& selector);

// "\"A\", \"B\"" for a list of names, or "none"; a name shows up to its first NUL.
std::string quotedNames(const std::vector<std::string>& names);

// The devices a selector names among devices: "all", an index, or every device
// whose name contains the text (the first one unless all are wanted). Returns
// false and a reason naming what exists when nothing matches.
bool chooseDevices(const std::vector<cl::Device>& devices, const std::string& selector, bool everyMatch,
                   std::vector<std::size_t>& chosen, std::string& failureReason);

}  // namespace opencl_host
