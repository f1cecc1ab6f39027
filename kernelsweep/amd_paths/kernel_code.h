#pragma once
// Each kernel's code as the compiler made it: the kernel's function, every
// function it reaches through calls, and every global it or they name, read
// from LLVM's textual IR of an unoptimised build (every function kept apart,
// inline ones too). Two builds of one source under different macros give a
// kernel the same text exactly when its code does not differ; metadata and
// attribute-group numbers, which shift with unrelated code, are left out.

#include <map>
#include <string>
#include <vector>

namespace kernelsweep::amd_paths {

// kernel name -> its code; a kernel the IR does not define is left out.
std::map<std::string, std::string> kernelCode(const std::string& ir, const std::vector<std::string>& kernels);

}  // namespace kernelsweep::amd_paths
