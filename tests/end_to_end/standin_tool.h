#pragma once
// The built tool as a process in a scratch working directory, on the stand-in
// AMD platform.

#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_dir.h"

namespace e2e {

// A whole run, a first build of the kernels included, ends well within this.
constexpr std::chrono::seconds kRunLimit{300};

// The path of the built tool.
const std::string& toolPath();

// The stand-in platform is the only one the loader sees.
const testproc::Environment& standinEnvironment();

// The tool with `args`, in `dir`, with the stand-in environment.
testproc::Launch toolLaunch(const testproc::TempDir& dir, const std::vector<std::string>& args = {},
                            testproc::Input input = testproc::Input::AtEnd);

}  // namespace e2e
