#pragma once
// The version of the sweep's JSON document. Raise it when a field changes its
// meaning or goes away (adding a field does not need it): `kernelsweep merge`
// refuses documents of a version newer than its own, and reads the older ones.
// Documents written before the version existed carry none.

#include <string>

namespace kernelsweep {

constexpr int kSweepFormatVersion = 1;

// The source text's Keccak-256 in hexadecimal: sweeps of the same source
// share it, whatever the file was called or where it lay.
std::string sourceKeccak256(const std::string& sourceText);

}  // namespace kernelsweep
