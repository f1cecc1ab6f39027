/*
 * Reads the OpenCL C test sources from paths fixed by build-time macros and joins them. Most
 * kernels are the sample's text up to its Init1, followed by one file's own kernel. readWhole
 * throws on a file it cannot open. sampleHelpers and renamedKernel throw when the Init1
 * declaration is missing, so a wrong path or file stops the test with a message.
 */
#include "kernel_sources.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace sweeptest {
namespace {

std::string readWhole(const std::string& path) {
    // Opened in binary mode so the text reaches the tests byte for byte, line endings included.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string faultyFile(const std::string& name) {
    return readWhole(std::string(FAULTY_KERNELS_DIR) + "/" + name + ".cl");
}

}  // namespace

std::string sampleKernels() {
    return readWhole(SAMPLE_KERNELS_SOURCE);
}

std::string sampleHelpers() {
    const std::string sample = sampleKernels();
    // The first "kernel void Init1(" marks where the helpers end; everything before it is
    // returned.
    const std::size_t init1 = sample.find("kernel void Init1(");
    if (init1 == std::string::npos) throw std::runtime_error("the sample kernels have no Init1");
    return sample.substr(0, init1);
}

// Work-item i derives item startIndex + i and writes its ITEM_WORDS words from result[i *
// ITEM_WORDS]. ITEM_WORDS and deriveItem must already be defined in the text before this kernel.
std::string soundKernel(const std::string& name, const std::string& attributes, const std::string& lastLine) {
    return attributes + "kernel void " + name +
           "(global const uint* cache, global uint* result, uint itemCount,\n"
           "                  uint itemsToDerive, uint startIndex) {\n"
           "    uint i = (uint)get_global_id(0);\n"
           "    if (i >= itemsToDerive) return;\n"
           "    uint mix[ITEM_WORDS];\n"
           "    deriveItem(cache, itemCount, startIndex + i, mix);\n"
           "    for (int w = 0; w < ITEM_WORDS; ++w) result[i * ITEM_WORDS + w] = mix[w];\n" +
           lastLine + "}\n";
}

std::string faultyKernel(const std::string& name) {
    return sampleHelpers() + faultyFile(name);
}

std::string limitKernel(const std::string& name) {
    return sampleHelpers() + readWhole(std::string(LIMIT_KERNELS_DIR) + "/" + name + ".cl");
}

std::string subGroupKernel(const std::string& name) {
    return sampleHelpers() + readWhole(std::string(SUB_GROUP_KERNELS_DIR) + "/" + name + ".cl");
}

// Replaces only the first Init1 declaration and adds no helpers. The leading newline keeps the
// file's first line off the end of whatever text comes before it.
std::string renamedKernel(const std::string& name, const std::string& kernelName) {
    std::string kernel = faultyFile(name);
    const std::string declaration = "kernel void Init1(";
    const std::size_t at = kernel.find(declaration);
    if (at == std::string::npos) throw std::runtime_error(name + " has no Init1");
    kernel.replace(at, declaration.size(), "kernel void " + kernelName + "(");
    return "\n" + kernel;
}

std::string sampleSearchKernel() {
    return readWhole(SAMPLE_SEARCH_SOURCE);
}

std::string searchKernel(const std::string& name) {
    const std::string dir = SEARCH_KERNELS_DIR;
    return sampleHelpers() + readWhole(dir + "/search_helpers.cl") + readWhole(dir + "/" + name + ".cl");
}

// noReturn reaches its end without returning when x is 0 or less, which is the one thing the
// compiler warns about.
std::string withCompilerWarning() {
    return "int noReturn(int x) { if (x > 0) return 1; }\n"
           "kernel void Init1(global const uint* cache, global uint* result, uint itemCount,\n"
           "                  uint itemsToDerive, uint startIndex) { result[0] = noReturn(1); }\n";
}

}  // namespace sweeptest
