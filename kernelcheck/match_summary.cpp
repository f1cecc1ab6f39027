#include "kernelcheck/match_summary.h"

#include <algorithm>
#include <vector>

#include "kernelcheck/kernel_contract.h"
#include "opencl_host/diagnostics.h"

namespace kernelcheck {

using opencl_host::diagnose;
using opencl_host::reportFailedCall;

namespace {

constexpr std::size_t kDifferingItemsListed = 8;

}  // namespace

std::string describeMatch(const char* kernelName, const std::uint32_t* referenceRow, const std::uint32_t* kernelRow) {
    std::vector<std::size_t> differing;
    for (std::size_t item = 0; item < kItemsCompared; ++item) {
        const std::uint32_t* expected = referenceRow + item * kItemWords;
        if (!std::equal(expected, expected + kItemWords, kernelRow + item * kItemWords)) {
            differing.push_back(item);
        }
    }

    std::string line = std::string(kernelName) + ": " + std::to_string(kItemsCompared - differing.size()) + " of " +
                       std::to_string(kItemsCompared) + " items match the host reference";
    if (differing.empty()) return line;

    line += "; differing items: ";
    const std::size_t listed = std::min(differing.size(), kDifferingItemsListed);
    for (std::size_t i = 0; i < listed; ++i) {
        if (i > 0) line += ", ";
        line += std::to_string(differing[i]);
    }
    if (differing.size() > listed) line += " and " + std::to_string(differing.size() - listed) + " more";
    return line;
}

void printMatchSummary(const std::uint32_t* resBlocks) {
    diagnose("%s", describeMatch(kInit1Name, resBlocks, resBlocks + kRowWords).c_str());
    diagnose("%s", describeMatch(kInit2Name, resBlocks, resBlocks + 2 * kRowWords).c_str());
}

}  // namespace kernelcheck
