#include "kernel_variants.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace e2e {
namespace {

std::string replaceOnce(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) {
        throw std::runtime_error("the sample kernels no longer hold exactly one \"" + from + "\"");
    }
    return text.replace(at, from.size(), to);
}

}  // namespace

std::string sampleKernels() {
    std::ifstream file(SAMPLE_KERNELS_SOURCE, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (text.empty()) throw std::runtime_error("cannot read " SAMPLE_KERNELS_SOURCE);
    return text;
}

std::string withCrLf(const std::string& source) {
    std::string text;
    for (char c : source) {
        if (c == '\n') text += '\r';
        text += c;
    }
    return text;
}

std::string withoutInit2(const std::string& source) {
    return replaceOnce(source, "kernel void Init2(", "kernel void Init2Disabled(");
}

std::string withInit2NeedingGroupsOf32(const std::string& source) {
    return replaceOnce(source, "reqd_work_group_size(64, 1, 1)", "reqd_work_group_size(32, 1, 1)");
}

std::string withCompilerWarning() {
    return "uint pick(uint x)\n"
           "{\n"
           "    if (x > 1) return x;\n"
           "}\n"
           "\n"
           "kernel void Init1(global const uint* cache, global uint* result,\n"
           "                  uint itemCount, uint itemsToDerive, uint startIndex)\n"
           "{\n"
           "    result[get_global_id(0)] = pick(itemCount);\n"
           "}\n";
}

}  // namespace e2e
