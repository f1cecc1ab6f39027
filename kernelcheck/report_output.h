#pragma once
// Whether the report reached standard output. A full disk, /dev/full or a
// closed terminal makes the C library's writes fail quietly; the run must not
// then end with the status that means "the report was printed".

#include <string>

namespace kernelcheck {

// Flushes standard output, and remembers the reason when that fails.
void flushReport();

// Flushes standard output once more and returns whether every write to it
// succeeded. When one failed, reason gets the first cause known (such as
// "No space left on device").
bool reportWritten(std::string& reason);

}  // namespace kernelcheck
