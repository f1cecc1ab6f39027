#pragma once
// OpenCL C sources for the device tests: the sample kernels, and the faulty
// and hostile kernels of faulty_kernels/, each preceded by the sample's
// helpers so that its one mistake is the only difference from the sample.

#include <string>

namespace sweeptest {

// The whole of sample_kernels/kernels.cl.
std::string sampleKernels();

// The sample's text before its Init1: constants, Keccak and deriveItem.
std::string sampleHelpers();

// The file faulty_kernels/<name>.cl behind the sample's helpers; its kernel
// is Init1.
std::string faultyKernel(const std::string& name);

// faulty_kernels/<name>.cl with its kernel renamed to kernelName, to follow
// the whole sample (whose helpers it uses) beside Init1 and Init2.
std::string renamedKernel(const std::string& name, const std::string& kernelName);

// The file limit_kernels/<name>.cl behind the sample's helpers; its kernel is
// Init1, right wherever the device gives it what it takes.
std::string limitKernel(const std::string& name);

// The whole of sample_kernels/search.cl.
std::string sampleSearchKernel();

// The file search_kernels/<name>.cl behind the sample's helpers and the
// search steps of search_kernels/search_helpers.cl; its kernel is Search.
std::string searchKernel(const std::string& name);

// The file sub_group_kernels/<name>.cl behind the sample's helpers; its kernel is Init1.
std::string subGroupKernel(const std::string& name);

// A kernel named name with the sample's arguments that derives its items as
// the sample's Init1 does, one work-item an item, for sources that need a
// sound kernel under another name: attributes go before it, lastLine (a line
// of OpenCL C ending in a newline) after the item is written. It uses the
// sample's helpers, which the source must hold before it.
std::string soundKernel(const std::string& name, const std::string& attributes = "",
                        const std::string& lastLine = "");

// A source whose only fault is a compiler warning (a missing return).
std::string withCompilerWarning();

}  // namespace sweeptest
