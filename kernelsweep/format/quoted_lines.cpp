#include "kernelsweep/format/quoted_lines.h"

namespace kernelsweep {

std::string quotedLines(const std::string& text) {
    std::string quoted;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(begin, end - begin);
        quoted += (line.empty() ? "" : "  " + line) + "\n";
        begin = end + 1;
    }
    return quoted;
}

}  // namespace kernelsweep
