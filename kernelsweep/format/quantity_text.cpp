#include "kernelsweep/format/quantity_text.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace kernelsweep {
namespace {

std::string withoutTrailingZeros(std::string number) {
    if (number.find('.') == std::string::npos) return number;
    number.erase(number.find_last_not_of('0') + 1);
    if (number.back() == '.') number.pop_back();
    return number;
}

}  // namespace

std::string secondsText(double seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", seconds);
    std::string number = withoutTrailingZeros(text);
    if (number == "-0") number = "0";
    return number + " s";
}

std::string memoryText(std::uint64_t bytes) {
    static constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    unsigned unit = 0;
    while (unit + 1 < std::size(kUnits) && bytes >= (std::uint64_t{1} << (10 * (unit + 1))))
        ++unit;
    const double value = std::ldexp(static_cast<double>(bytes), -10 * static_cast<int>(unit));
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return withoutTrailingZeros(text) + " " + kUnits[unit];
}

}  // namespace kernelsweep
