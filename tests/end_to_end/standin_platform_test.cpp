// The stand-in platform as a program sees it through the ICD loader: one platform
// whose name contains "amd", PoCL's devices offered as its GPUs, and contexts that
// may name the stand-in platform.

#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>
#include "opencl_host/platform_choice.h"

namespace {

// The loader reads its environment once, on the first OpenCL call of the process.
class StandinOnly : public ::testing::Environment {
  public:
    void SetUp() override {
        setenv("OCL_ICD_VENDORS", STANDIN_PLATFORM_VENDORS_DIR, 1);
        setenv("OCL_ICD_PLATFORM_SORT", "none", 1);
    }
};
const auto* const standinOnly = ::testing::AddGlobalTestEnvironment(new StandinOnly);

std::string platformInfo(cl_platform_id platform, cl_platform_info name) {
    std::size_t size = 0;
    if (clGetPlatformInfo(platform, name, 0, nullptr, &size) != CL_SUCCESS) return "<failed>";
    std::string text(size, '\0');
    clGetPlatformInfo(platform, name, size, text.data(), nullptr);
    return text.c_str();
}

cl_platform_id onlyPlatform() {
    cl_platform_id platform = nullptr;
    cl_uint count = 0;
    EXPECT_EQ(clGetPlatformIDs(1, &platform, &count), CL_SUCCESS);
    EXPECT_EQ(count, 1u) << "the loader should see the stand-in platform alone";
    return platform;
}

TEST(StandinPlatform, IsTheOnlyPlatformAndItsNameContainsAmd) {
    cl_platform_id platform = onlyPlatform();
    ASSERT_NE(platform, nullptr);

    const std::string name = platformInfo(platform, CL_PLATFORM_NAME);
    EXPECT_TRUE(opencl_host::nameContains(name, "amd")) << name;
    // Everything but the name is PoCL's own answer.
    EXPECT_NE(platformInfo(platform, CL_PLATFORM_VERSION).find("PoCL"), std::string::npos);
}

TEST(StandinPlatform, NameQueryHonoursTheBufferSize) {
    cl_platform_id platform = onlyPlatform();
    std::size_t size = 0;
    ASSERT_EQ(clGetPlatformInfo(platform, CL_PLATFORM_NAME, 0, nullptr, &size), CL_SUCCESS);
    const std::string name = platformInfo(platform, CL_PLATFORM_NAME);
    EXPECT_EQ(size, name.size() + 1) << "the size counts the terminating NUL";

    std::vector<char> tooSmall(size - 1, 'x');
    EXPECT_EQ(clGetPlatformInfo(platform, CL_PLATFORM_NAME, tooSmall.size(), tooSmall.data(), nullptr),
              CL_INVALID_VALUE);
    EXPECT_EQ(std::count(tooSmall.begin(), tooSmall.end(), 'x'), static_cast<std::ptrdiff_t>(tooSmall.size()))
        << "a refused query must not write into the buffer";
}

struct DeviceQuery {
    const char* name;
    cl_device_type type;
    cl_int status;
};

void PrintTo(const DeviceQuery& q, std::ostream* os) {
    *os << q.name;
}

const DeviceQuery deviceQueries[] = {
    {"Gpu", CL_DEVICE_TYPE_GPU, CL_SUCCESS},
    {"Default", CL_DEVICE_TYPE_DEFAULT, CL_SUCCESS},
    {"All", CL_DEVICE_TYPE_ALL, CL_SUCCESS},
    {"GpuOrCpu", CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_CPU, CL_SUCCESS},
    {"Cpu", CL_DEVICE_TYPE_CPU, CL_DEVICE_NOT_FOUND},
    {"Accelerator", CL_DEVICE_TYPE_ACCELERATOR, CL_DEVICE_NOT_FOUND},
    {"Custom", CL_DEVICE_TYPE_CUSTOM, CL_DEVICE_NOT_FOUND},
    {"UnknownBit", cl_device_type{1} << 40, CL_INVALID_DEVICE_TYPE},
};

class StandinDeviceQuery : public ::testing::TestWithParam<DeviceQuery> {};

TEST_P(StandinDeviceQuery, OffersPoclDevicesAsGpusOnly) {
    const DeviceQuery& q = GetParam();
    cl_platform_id platform = onlyPlatform();
    cl_uint count = 99;
    ASSERT_EQ(clGetDeviceIDs(platform, q.type, 0, nullptr, &count), q.status);
    if (q.status != CL_SUCCESS) {
        if (q.status == CL_DEVICE_NOT_FOUND) {
            EXPECT_EQ(count, 0u);
        }
        return;
    }
    ASSERT_GE(count, 1u);

    std::vector<cl_device_id> devices(count);
    ASSERT_EQ(clGetDeviceIDs(platform, q.type, count, devices.data(), nullptr), CL_SUCCESS);
    // The devices are PoCL's own objects: they name PoCL's platform.
    cl_platform_id owner = nullptr;
    ASSERT_EQ(clGetDeviceInfo(devices[0], CL_DEVICE_PLATFORM, sizeof owner, &owner, nullptr), CL_SUCCESS);
    EXPECT_EQ(platformInfo(owner, CL_PLATFORM_NAME), "Portable Computing Language");
}

INSTANTIATE_TEST_SUITE_P(Types, StandinDeviceQuery, ::testing::ValuesIn(deviceQueries),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StandinPlatform, ContextsMayNameTheStandinPlatform) {
    cl_platform_id platform = onlyPlatform();
    const cl_context_properties properties[] = {CL_CONTEXT_PLATFORM, reinterpret_cast<cl_context_properties>(platform),
                                                0};
    cl_device_id device = nullptr;
    ASSERT_EQ(clGetDeviceIDs(platform, CL_DEVICE_TYPE_GPU, 1, &device, nullptr), CL_SUCCESS);

    cl_int status = CL_INVALID_VALUE;
    cl_context context = clCreateContext(properties, 1, &device, nullptr, nullptr, &status);
    EXPECT_EQ(status, CL_SUCCESS);
    if (context) clReleaseContext(context);

    status = CL_INVALID_VALUE;
    context = clCreateContextFromType(properties, CL_DEVICE_TYPE_GPU, nullptr, nullptr, &status);
    EXPECT_EQ(status, CL_SUCCESS);
    if (context) clReleaseContext(context);

    status = CL_SUCCESS;
    context = clCreateContextFromType(properties, CL_DEVICE_TYPE_CPU, nullptr, nullptr, &status);
    EXPECT_EQ(status, CL_DEVICE_NOT_FOUND);
    EXPECT_EQ(context, nullptr);
}

}  // namespace
