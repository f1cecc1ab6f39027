#include "standin_tool.h"

namespace e2e {

const std::string& toolPath() {
    static const std::string path = KERNELCHECK_TOOL;
    return path;
}

const testproc::Environment& standinEnvironment() {
    static const testproc::Environment environment = {
        {"OCL_ICD_VENDORS", STANDIN_PLATFORM_VENDORS_DIR},
        {"OCL_ICD_PLATFORM_SORT", "none"},
    };
    return environment;
}

testproc::Launch toolLaunch(const testproc::TempDir& dir, const std::vector<std::string>& args, testproc::Input input) {
    testproc::Launch launch;
    launch.argv = {toolPath()};
    launch.argv.insert(launch.argv.end(), args.begin(), args.end());
    launch.env = standinEnvironment();
    launch.workingDirectory = dir.path();
    launch.input = input;
    return launch;
}

}  // namespace e2e
