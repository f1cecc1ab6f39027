#pragma once
// Row 0 of the result rows: the items the kernels are checked against,
// derived on the host.

#include <cstdint>

namespace kernelcheck {

// Derives items 0..63 from the Cache in blocks (12345 Items) into Words 0..1023
// of resBlocks, item i at Word 16i.
void computeReferenceRow(const std::uint8_t* blocks, std::uint32_t* resBlocks);

}  // namespace kernelcheck
