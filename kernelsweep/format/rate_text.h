#pragma once
// Rates as every line of kernelsweep prints them: three significant digits
// and a decimal prefix, so that a rate says no more than a launch's timing can.

#include <cstdint>
#include <string>

namespace kernelsweep {

// A launch shorter than this is timed mostly by the launch's own overhead and
// the timer's resolution; its rate is marked as such.
constexpr double kShortestTimedLaunchSeconds = 0.001;

// value with three significant digits and its decimal prefix, if any: "850",
// "119 k", "23.4 M", "1.00 G"; "0" for 0 or less. Tables print rates so.
std::string siFigure(double value);

// siFigure(value), a space and unit: "850 items/s", "119 k items/s", "23.4 M items/s", "1.00 G items/s";
// "0 items/s" for 0 or less.
std::string siText(double value, const std::string& unit);

// "119 k items/s" for items over seconds; empty when seconds is not above 0
// (nothing to divide by).
std::string rateText(std::uint64_t items, double seconds);

// The rate of items over launches that took seconds in all, as a report line
// gives it: empty when the items are none or the time is not above 0, and
// followed by " (overhead-dominated)" when the launches average less than
// kShortestTimedLaunchSeconds.
std::string launchRateText(std::uint64_t items, double seconds, std::size_t launches);

// seconds rounded to the nanosecond, the resolution of the profiling events.
double nanosecondRounded(double seconds);

}  // namespace kernelsweep
