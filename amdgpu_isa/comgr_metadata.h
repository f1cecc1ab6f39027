#pragma once
// Per-kernel resources from the metadata of a compiled code object
// (amdhsa.kernels), read through the code object manager.

#include <string>
#include <vector>

#include "amdgpu_isa/kernel_resources.h"

namespace amdgpu_isa {

struct MetadataOutcome {
    bool read = false;
    std::string error;                     // when not read
    std::vector<KernelResources> kernels;  // in the order of the metadata
};

// The kernels of an executable code object. A kernel entry without .name,
// .wavefront_size, .vgpr_count, .sgpr_count, .private_segment_fixed_size or
// .group_segment_fixed_size, or with a value that is not a number, is an error.
MetadataOutcome readKernelResources(const std::vector<char>& codeObject);

}  // namespace amdgpu_isa
