// The device tests' program: a worker of kernelsweep's device side when started
// as one, the test runner otherwise, on the stand-in AMD platform.

#include <gtest/gtest.h>

#include <cstdlib>

#include "kernelsweep/device/device_sweep.h"
#include "kernelsweep/device/worker_main.h"

int main(int argc, char** argv) {
    if (const auto workerStatus = kernelsweep::runWorkerIfAsked(argc, argv)) return *workerStatus;
    // Before any worker starts: they inherit the environment.
    setenv("OCL_ICD_VENDORS", STANDIN_PLATFORM_VENDORS_DIR, 1);
    setenv("OCL_ICD_PLATFORM_SORT", "none", 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
