// The AMD paths' tests run their kernels on the stand-in AMD platform alone.

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("OCL_ICD_VENDORS", STANDIN_PLATFORM_VENDORS_DIR, 1);
    setenv("OCL_ICD_PLATFORM_SORT", "none", 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
