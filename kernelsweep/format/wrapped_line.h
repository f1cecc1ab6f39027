#pragma once
// A line too long for a terminal broken at its spaces, the continuation lines
// indented further, as the run, pace and card lines are.

#include <cstddef>
#include <string>

namespace kernelsweep {

// The width every line of the text report keeps to.
constexpr std::size_t kTerminalColumns = 120;

// text after indent, broken at spaces so that no line passes width columns;
// every line after the first starts with continuation. Each line ends in a
// newline. A word longer than a line stands alone on its own.
std::string wrappedLine(const std::string& text, const std::string& indent, const std::string& continuation,
                        std::size_t width = kTerminalColumns);

}  // namespace kernelsweep
