#pragma once
// Durations and memory sizes as every line of kernelsweep prints them: the
// report, the time limit of a lost run and --list write them the same way.

#include <cstdint>
#include <string>

namespace kernelsweep {

// Seconds to the microsecond, without trailing zeros, with the unit:
// "0.001657 s", "2.5 s", "300 s".
std::string secondsText(double seconds);

// Bytes in the largest binary unit that keeps the number at least 1, with one
// decimal unless it is whole: "512 B", "64 KiB", "8 GiB", "21.5 GiB".
std::string memoryText(std::uint64_t bytes);

}  // namespace kernelsweep
