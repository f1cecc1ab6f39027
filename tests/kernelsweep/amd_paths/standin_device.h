#pragma once
// The stand-in platform's first GPU (PoCL underneath): a program built from a
// source with the tool's default options, and one kernel run over a buffer of
// Words in and a buffer of Words out.

#include <cstdint>
#include <string>
#include <vector>

namespace amd_paths_test {

struct KernelRun {
    bool built = false;
    std::string log;                 // the build log (the reason when not built)
    std::vector<std::uint32_t> out;  // the out buffer after the launch
};

// Builds source, then runs kernel `name(global const uint* in, global uint* out)`
// with globalSize work-items (work-groups of localSize, 0: the device's choice).
KernelRun runKernel(const std::string& source, const char* name, const std::vector<std::uint32_t>& in,
                    std::size_t outWords, std::size_t globalSize = 1, std::size_t localSize = 0);

}  // namespace amd_paths_test
