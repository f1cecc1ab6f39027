#pragma once
// The tool started with no standard input at all: file descriptor 0 is closed
// before the tool's program is executed, as when a service manager or a shell
// (`<&-`) starts it that way.

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "tool_process.h"

namespace e2e {

RunResult runToolWithInputClosed(const std::string& tool, const std::string& workDir,
                                 const std::vector<std::pair<std::string, std::string>>& env,
                                 std::chrono::seconds timeout);

}  // namespace e2e
