#pragma once
// Whether the report reached standard output. A full disk, /dev/full or a
// closed terminal makes the C library's writes fail quietly; the run must not
// then end with the status that means "the report was printed".

namespace kernelcheck {

// Flushes standard output, and remembers the reason when that fails.
void flushReport();

// Flushes standard output once more and returns whether every write to it
// succeeded. When one failed, it says so on standard error with the first
// cause known: "kernelcheck: cannot write the report: No space left on device".
bool reportWritten();

}  // namespace kernelcheck
