// A knob for tests of programs that compare devices: STANDIN_CORRUPT_READS=<n>
// makes buffer reads from the stand-in's device n come back with some Words
// changed, as from an unstable card, while every other device reads true.
#pragma once

#include "pocl_backend.h"

namespace standin {

// When STANDIN_CORRUPT_READS names a device index, routes PoCL's buffer reads
// through a corrupting copy: every Word read back from that device whose low
// byte is 0x42 has bit 8 flipped (about one Word in 256 of hash output, never
// a Word of a fill pattern such as 0x5A5A5A5A). Does nothing otherwise.
void installReadCorruption(const PoclBackend& pocl);

}  // namespace standin
