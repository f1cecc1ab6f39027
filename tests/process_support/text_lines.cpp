#include "text_lines.h"

namespace testproc {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        result.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return result;
}

std::vector<std::string> linesStarting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> result;
    for (const std::string& line : lines(text))
        if (line.rfind(prefix, 0) == 0) result.push_back(line);
    return result;
}

std::string lastOf(const std::vector<std::string>& lines) {
    return lines.empty() ? std::string() : lines.back();
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace testproc
