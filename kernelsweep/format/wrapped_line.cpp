#include "kernelsweep/format/wrapped_line.h"

namespace kernelsweep {

std::string wrappedLine(const std::string& text, const std::string& indent, const std::string& continuation,
                        std::size_t width) {
    std::string wrapped, line = indent;
    bool lineHasWord = false;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t space = text.find(' ', at);
        const std::size_t end = space == std::string::npos ? text.size() : space;
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        if (lineHasWord && line.size() + 1 + word.size() > width) {
            wrapped += line + "\n";
            line = continuation;
            lineHasWord = false;
        }
        line += (lineHasWord ? " " : "") + word;
        lineHasWord = true;
    }
    return wrapped + line + "\n";
}

}  // namespace kernelsweep
