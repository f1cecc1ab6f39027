// The fake-layer device tests' program: a worker of kernelsweep's device side
// when started as one (on the fake OpenCL layer, following the script the test
// names in the environment), the test runner otherwise.

#include <gtest/gtest.h>

#include "kernelsweep/device/device_sweep.h"
#include "kernelsweep/device/worker_main.h"

int main(int argc, char** argv) {
    if (const auto workerStatus = kernelsweep::runWorkerIfAsked(argc, argv)) return *workerStatus;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
