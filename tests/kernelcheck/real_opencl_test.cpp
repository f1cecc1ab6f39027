// The real tool on this machine's own OpenCL, where no platform's name
// contains "amd" (PoCL's is "Portable Computing Language"): the run can only
// end on the build-failure road.

#include <gtest/gtest.h>

#include <CL/cl.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "child_process.h"
#include "opencl_host/platform_choice.h"
#include "temp_dir.h"

namespace {

bool anyPlatformNamedAmd() {
    cl_uint count = 0;
    if (clGetPlatformIDs(0, nullptr, &count) != CL_SUCCESS || count == 0) return false;
    std::vector<cl_platform_id> platforms(count);
    clGetPlatformIDs(count, platforms.data(), nullptr);
    for (cl_platform_id platform : platforms) {
        char name[1024] = {};
        clGetPlatformInfo(platform, CL_PLATFORM_NAME, sizeof name - 1, name, nullptr);
        if (opencl_host::nameContains(name, "amd")) return true;
    }
    return false;
}

TEST(RealOpenCl, WithoutAMatchingPlatformTheRunEndsOnTheBuildFailureRoad) {
    if (anyPlatformNamedAmd()) GTEST_SKIP() << "this machine has a platform whose name contains \"amd\"";

    testproc::TempDir dir;
    dir.write("kernels.cl", "__kernel void Init1(__global uint* out) { out[0] = 1; }\n");
    testproc::Launch launch;
    launch.argv = {KERNELCHECK_REAL, "first", "--second"};
    launch.workingDirectory = dir.path();
    // This machine's own platforms only, not a stand-in a caller may point at.
    launch.unsetEnv = {"OCL_ICD_VENDORS", "OCL_ICD_FILENAMES"};
    const testproc::Outcome outcome = testproc::runToEnd(launch);

    ASSERT_TRUE(outcome.exited) << outcome.err;
    EXPECT_EQ(outcome.exitStatus, 1) << outcome.err;
    EXPECT_EQ(outcome.out, "Compiling OpenCl\nError building: \n");
    EXPECT_NE(outcome.err.find("kernelcheck: no OpenCL platform name contains \"amd\""), std::string::npos)
        << outcome.err;
}

}  // namespace
