#pragma once
// The run's objects as the tool's main holds them, and a fixture that works in
// a fresh directory holding "kernels.cl", with the fake layer reset.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kernelcheck/kernel_contract.h"
#include "opencl_host/bindings.h"
#include "temp_dir.h"
#include "test_equipment/fake_opencl/fake_opencl.h"

using namespace kernelcheck;

// Declared in the tool's order, so they are released in the tool's order.
struct RunObjects {
    std::string strSource;
    std::vector<cl::Platform> platforms;
    cl::Device defDevice;
    cl::Context context;
    cl::CommandQueue queue;
    cl::Program::Sources sources;
    cl::Program program;
    cl::Buffer cache;
    cl::Buffer result;
    cl::Kernel kernelInit1;
    cl::Kernel kernelInit2;
    std::vector<std::uint8_t> blocks = std::vector<std::uint8_t>(kCacheBytes);
    std::vector<std::uint32_t> resBlocks = std::vector<std::uint32_t>(kResBlocksWords);
};

class InKernelsDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(directory_.path());
        directory_.write("kernels.cl", "__kernel void Init1() {}\n");
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

    void writeSource(const std::string& text) { directory_.write("kernels.cl", text); }

  private:
    testproc::TempDir directory_;
    std::filesystem::path previous_;
};

// Every call whose object argument was null, unknown or already destroyed.
inline std::vector<std::string> callsOnBadHandles(const std::vector<fakecl::Call>& calls) {
    std::vector<std::string> bad;
    for (const fakecl::Call& call : calls) {
        if (call.badHandle) bad.push_back(call.function + " #" + std::to_string(call.occurrence));
    }
    return bad;
}
