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

std::vector<std::string> unwrappedLines(const std::string& text, std::size_t width) {
    std::vector<std::string> result;
    std::size_t entryIndent = 0, lastLength = 0;
    for (const std::string& line : lines(text)) {
        const std::size_t indent = line.find_first_not_of(' ');
        if (!result.empty() && indent != std::string::npos && indent == entryIndent + 2) {
            const std::size_t wordEnd = line.find(' ', indent);
            const std::size_t word = (wordEnd == std::string::npos ? line.size() : wordEnd) - indent;
            if (lastLength + 1 + word > width) {
                result.back() += " " + line.substr(indent);
                lastLength = line.size();
                continue;
            }
        }
        result.push_back(line);
        entryIndent = indent == std::string::npos ? 0 : indent;
        lastLength = line.size();
    }
    return result;
}

std::vector<std::string> entriesStarting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> result;
    for (const std::string& line : unwrappedLines(text))
        if (line.rfind(prefix, 0) == 0) result.push_back(line);
    return result;
}

std::string lastOf(const std::vector<std::string>& lines) {
    return lines.empty() ? std::string() : lines.back();
}

std::vector<std::string> screenLines(const std::string& out) {
    std::vector<std::string> shown;
    for (std::string line : lines(out)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t back = line.rfind('\r');
        if (back != std::string::npos) line = line.substr(back + 1);
        for (std::size_t erase = line.find("\033[K"); erase != std::string::npos; erase = line.find("\033[K"))
            line.erase(erase, 3);
        shown.push_back(line);
    }
    return shown;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace testproc
