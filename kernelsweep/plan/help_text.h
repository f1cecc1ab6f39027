#pragma once
// What --help says after the options: examples, the battery, running without
// a GPU, and the exit statuses.

#include <string>

namespace kernelsweep {

// The text after the option list; the battery's scenarios are the plan's own.
std::string helpFooter();

}  // namespace kernelsweep
