#pragma once
// The version of the sweep's JSON document. Raise it when a field changes its
// meaning or goes away (adding a field does not need it): `kernelsweep merge`
// refuses documents of a version newer than its own, and reads the older ones.
// Documents written before the version existed carry none.

namespace kernelsweep {

constexpr int kSweepFormatVersion = 1;

}  // namespace kernelsweep
