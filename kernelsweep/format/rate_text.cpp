#include "kernelsweep/format/rate_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace kernelsweep {

std::string siFigure(double value) {
    static constexpr const char* kPrefixes[] = {"", " k", " M", " G", " T"};
    if (!(value > 0)) return "0";
    std::size_t prefix = 0;
    while (prefix + 1 < std::size(kPrefixes) && value >= 1000) {
        value /= 1000;
        ++prefix;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%#.3g", value);
    // Rounded to three digits, 999.7 reaches 1000 (printed in exponent form): it reads 1.00 of the next prefix.
    if (std::strchr(text, 'e') != nullptr && prefix + 1 < std::size(kPrefixes)) {
        ++prefix;
        std::snprintf(text, sizeof text, "%#.3g", value / 1000);
    }
    std::string number = text;
    if (number.back() == '.') number.pop_back();
    return number + kPrefixes[prefix];
}

std::string siText(double value, const std::string& unit) {
    return siFigure(value) + " " + unit;
}

std::string rateText(std::uint64_t items, double seconds) {
    if (!(seconds > 0)) return "";
    return siText(static_cast<double>(items) / seconds, "items/s");
}

std::string launchRateText(std::uint64_t items, double seconds, std::size_t launches) {
    if (items == 0 || !(seconds > 0)) return "";
    std::string text = rateText(items, seconds);
    if (launches > 0 && seconds / static_cast<double>(launches) < kShortestTimedLaunchSeconds)
        text += " (overhead-dominated)";
    return text;
}

double nanosecondRounded(double seconds) {
    return std::round(seconds * 1e9) / 1e9;
}

}  // namespace kernelsweep
