#pragma once
// Text from elsewhere (a device's build log) quoted under one of our own
// diagnostic lines: every line indented, so that standard error holds only
// lines with the program's prefix and the quotes under them.

#include <string>

namespace kernelsweep {

// Each line of text with "  " before it and a newline after it (also the
// last); empty for empty text. Blank lines stay blank.
std::string quotedLines(const std::string& text);

}  // namespace kernelsweep
